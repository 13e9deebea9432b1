/*
 * Works out the texts, paths, device lists and measurements that the main window's menus and
 * toolbar need, from string ids, fixed tables and the program folder, without touching any widget;
 * its only state is three flags that other code sets.
 */
#include "mainmenu.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "mlstrings.h"
#include "modgen.h"
#include "programfolder.h"
#include "usersettings.h"

namespace tilm {

bool InteractiveBackupFlag = false;
qint16 BaseRepeatFlag = 0;
qint16 BaseRepeatRanchFlag = 0;

QString MenuCaptionShown(int captionId) {
    const QString caption = LoadText(captionId);
    QString shown;
    // Each "&" is dropped and a doubled one yields a single "&": "&Info" gives "Info", "A&&B"
    // gives "A&B", and a lone trailing "&" vanishes.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) shown += caption[++i];
            continue;
        }
        shown += caption[i];
    }
    return shown;
}

QString UserDetailsMenuPath() {
    return MenuCaptionShown(kInfoMenuCaption) + QStringLiteral(" > ") +
           MenuCaptionShown(kUserDetailsMenuCaption);
}

QString MainCaption() {
    return ProgramTitle() + QStringLiteral(" (") + VersionText() + QLatin1Char(')');
}

QString VersionLabelText() {
    return LoadText(358) + VersionText();
}

// Any other command yields an empty string rather than a path.
QString HelpDocumentPath(const QString& command) {
    QString name;
    if (command == QLatin1String("Getting Started"))
        name = QStringLiteral("Getting Started.pdf");
    else if (command == QLatin1String("Manual"))
        name = QStringLiteral("Part 2 Tilmarvex Manual.pdf");
    else if (command == QLatin1String("AgroSupport"))
        name = QStringLiteral("Part 5 Agronomy Support Agreement.pdf");
    else if (command == QLatin1String("Licence"))
        name = QStringLiteral("Licence Agreement.pdf");
    else
        return QString();
    return ProgramFolder() + QStringLiteral("/Other/") + name;
}

QStringList DownloadDeviceKeys() {
    return {QStringLiteral("zyvo"),   QStringLiteral("zyvosonde"), QStringLiteral("riva"),
            QStringLiteral("rivarf"), QStringLiteral("ftp"),       QStringLiteral("probec"),
            QStringLiteral("ranch")};
}

bool IsDownloadDeviceKey(const QString& key) {
    // Rebuilds the seven-key list on each call; the match is case-sensitive.
    return DownloadDeviceKeys().contains(key);
}

QString DownloadDeviceTitle(const QString& key) {
    // Keys without a title here, "ftp" and anything unknown, give an empty string.
    if (key == QLatin1String("zyvo")) return QStringLiteral("Zyvo Download");
    if (key == QLatin1String("riva")) return QStringLiteral("Riva Download");
    if (key == QLatin1String("probec")) return QStringLiteral("Probec/Diviner Download");
    if (key == QLatin1String("rivarf")) return QStringLiteral("RivaRf Download");
    if (key == QLatin1String("zyvosonde")) return QStringLiteral("Zyvosonde Download");
    if (key == QLatin1String("ranch")) return QStringLiteral("Ranch System Download");
    return QString();
}

QString AutoDownloadRefusalText(const QString& title, bool ranch) {
    return QStringLiteral("Cannot open ") + title +
           (ranch ? QStringLiteral(" if Ranch-System-Auto-Download is open!")
                  : QStringLiteral(" if Riva-Auto-Download is open!"));
}

int TwipsToPixels(int twips, double dpi) {
    // At 96 DPI, 1440 twips give 96 pixels and 720 give 48; halves round away from zero.
    return int(std::lround(twips * dpi / 1440.0));
}

double PixelsToTwips(int pixels, double dpi) {
    // A DPI of zero or less gives 0 instead of dividing by it.
    return dpi > 0 ? pixels * 1440.0 / dpi : 0;
}

bool AreaLargeEnoughForGraphs(double widthTwips, double heightTwips) {
    // Both bounds are strict: an area exactly 2500 twips wide is too narrow.
    return widthTwips > 2500 && heightTwips > 1000;
}

}  // namespace tilm
