/*
 * Reads and writes the Probec window's settings, and locates and starts each mode's dump utility.
 * The helpers below pick a settings key or a default folder per ProbecMode. The mode and the
 * folders live under the application-title root, while the utility paths live under the product
 * root.
 */
#include "probecfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "mlstrings.h"
#include "programfolder.h"
#include "usersettings.h"

namespace tilm {

namespace {

const QString kSettings = QStringLiteral("Settings");

QString folderKey(ProbecMode mode) {
    return mode == ProbecMode::Diviner ? QStringLiteral("DivinerDir") : QStringLiteral("ProbecDir");
}

QString utilityKey(ProbecMode mode) {
    return mode == ProbecMode::Diviner ? QStringLiteral("DivinerUtility")
                                       : QStringLiteral("ProbecUtility");
}

QString defaultFolder(ProbecMode mode) {
    return DataFolder() +
           (mode == ProbecMode::Diviner ? QStringLiteral("Diviner") : QStringLiteral("Probec"));
}

}  // namespace

ProbecMode SavedProbecMode() {
    const QString text =
        GetSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("ProbecDiviner")).trimmed();
    // Only the trimmed text "1" selects Diviner; an empty, missing or other value falls back to
    // Probec.
    return text == QLatin1String("1") ? ProbecMode::Diviner : ProbecMode::Probec;
}

void SaveProbecMode(ProbecMode mode) {
    SaveSetting(SettingsRoot::AppTitle, kSettings, QStringLiteral("ProbecDiviner"),
                QString::number(int(mode)));
}

QString ProbecModeFolder(ProbecMode mode) {
    const QString saved =
        GetSetting(SettingsRoot::AppTitle, kSettings, folderKey(mode), QString()).trimmed();
    // A saved folder made only of blanks counts as none and yields the default.
    return saved.isEmpty() ? defaultFolder(mode) : saved;
}

void SaveProbecModeFolder(ProbecMode mode, const QString& folder) {
    SaveSetting(SettingsRoot::AppTitle, kSettings, folderKey(mode), folder);
}

QString BrowsedFolder(ProbecMode mode, const QString& chosenFile) {
    const QFileInfo file(chosenFile);
    QDir folder = file.absoluteDir();
    if (mode == ProbecMode::Diviner &&
        folder.dirName().compare(QLatin1String("Diviner Backup"), Qt::CaseInsensitive) == 0)
        folder.cdUp();
    return folder.absolutePath();
}

QString ProbecModeExtension(ProbecMode mode) {
    return mode == ProbecMode::Diviner ? QStringLiteral(".CSV") : QStringLiteral(".DAT");
}

QString DumpUtilityPath(ProbecMode mode) {
    const QString setting =
        GetSetting(SettingsRoot::Product, kSettings, utilityKey(mode)).trimmed();
    if (setting.isEmpty())
        return defaultFolder(mode) + (mode == ProbecMode::Diviner
                                          ? QStringLiteral("/DivinerUtilities.exe")
                                          : QStringLiteral("/Probec.exe"));
    // For example, a setting of "tools/Probec.exe" becomes <program folder>/tools/Probec.exe.
    if (QDir::isRelativePath(setting)) return ProgramFolder() + QLatin1Char('/') + setting;
    return setting;
}

bool StartDumpUtility(ProbecMode mode, QString* error) {
    const QString program = DumpUtilityPath(mode);
    const QFileInfo info(program);
    QString reason;
    // The checks run in order (missing file, not executable, failed start), and the first failure
    // sets the reason. The utility's own folder serves as its working directory.
    if (!info.isFile())
        reason = LoadText(1402);
    else if (!info.isExecutable())
        reason = LoadText(1403);
    else if (!QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath()))
        reason = LoadText(1404);
    if (reason.isEmpty()) return true;
    // The message stacks the reason, the path in native separators, a blank line, and text 1405
    // filled with the name of the setting to change.
    if (error)
        *error = reason + QStringLiteral("\r\n") + QDir::toNativeSeparators(program) +
                 QStringLiteral("\r\n\r\n") + LoadText(1405).arg(utilityKey(mode));
    return false;
}

}  // namespace tilm
