/*
 * Describes the two automatic download utilities as fixed records, finds a record by message kind,
 * and builds the program path, argument and set-up texts used to start a utility. It also sorts
 * the texts a utility sends back. The status window takes one record and starts AutoUtilityProgram
 * with AutoUtilityArgument. It then sends AutoUtilitySetupTexts in order and passes each received
 * text through ClassifyUtilityText, which uses ReadsAsDateOrTime to spot timestamps.
 */
#include "autostatus.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include "programfolder.h"
#include "readingsimport.h"
#include "usersettings.h"

namespace tilm {

// A function-local static is built once, on the first call. AutoUtilityOfKind can therefore hand
// out its address, and windows keep a reference to it for their whole life. Its kind 3 equals
// kRivaRFKind.
const AutoUtility& RivaRFAutoUtility() {
    static const AutoUtility u{QStringLiteral("RivaRFAuto"),
                               QStringLiteral("BaseRepeat"),
                               QStringLiteral("RivaRFAutoProgram"),
                               QStringLiteral("RivaRFAuto.exe"),
                               QStringLiteral("Rivasonde RF"),
                               3,
                               QStringLiteral("Starting RivaRF-Auto-Update Program...")};
    return u;
}

const AutoUtility& RanchSystemAutoUtility() {
    static const AutoUtility u{QStringLiteral("RanchSystemAuto"),
                               QStringLiteral("BaseRepeatRanch"),
                               QStringLiteral("RanchSystemAutoProgram"),
                               QStringLiteral("RanchSystemAuto.exe"),
                               QStringLiteral("Ranch System Download Utility"),
                               4,
                               QStringLiteral("Starting Ranch Systems-Auto-Update Program...")};
    return u;
}

// Compares against each record's own kind field. Kind 3 yields the first record, kind 4 the
// second, and any other value, including 0, yields nullptr.
const AutoUtility* AutoUtilityOfKind(quint32 kind) {
    if (kind == RivaRFAutoUtility().kind) return &RivaRFAutoUtility();
    if (kind == RanchSystemAutoUtility().kind) return &RanchSystemAutoUtility();
    return nullptr;
}

QString AutoUtilityProgram(const AutoUtility& utility) {
    const QString path =
        GetSetting(SettingsRoot::Product, QStringLiteral("Settings"), utility.programSetting,
                   QString())
            .trimmed();
    // An empty or all-blank setting falls back to programName in the data folder. A non-empty
    // setting is resolved against the program folder, and absoluteFilePath leaves an absolute
    // setting unchanged.
    if (path.isEmpty()) return RivasondeDataFolder() + QLatin1Char('/') + utility.programName;
    return QDir(ProgramFolder()).absoluteFilePath(path);
}

QString AutoUtilityArgument() {
    QString arg = RivasondeDataFolder();
    // Blanks become underscores so the folder travels as one argument; "/home/a b/data" is passed
    // as "/home/a_b/data".
    arg.replace(QLatin1Char(' '), QLatin1Char('_'));
    return arg;
}

QStringList AutoUtilitySetupTexts(const QString& mainCaption, const QString& databasePath) {
    return {QStringLiteral("ReplyTitle:") + mainCaption, QStringLiteral("DBName:") + databasePath,
            QStringLiteral("App.Path:") + ProgramFolder()};
}

bool ReadsAsDateOrTime(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return false;
    const QLocale locale;
    // The locale's short and long forms are tried first. A successful parse as a date-time, a date
    // or a time ends the search.
    for (auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (locale.toDateTime(text, format).isValid() || locale.toDate(text, format).isValid() ||
            locale.toTime(text, format).isValid())
            return true;
    }
    static const QStringList dates{QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d"),
                                   QStringLiteral("d/M/yyyy"), QStringLiteral("M/d/yyyy"),
                                   QStringLiteral("d/M/yy")};
    static const QStringList times{QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")};
    // Then come the fixed numeric forms: a bare time, a bare date, and each date form followed by
    // a blank and each time form. "12:30" and "12:30:05" pass as bare times.
    for (const QString& t : times)
        if (QTime::fromString(text, t).isValid()) return true;
    for (const QString& d : dates) {
        if (QDate::fromString(text, d).isValid()) return true;
        for (const QString& t : times)
            if (QDateTime::fromString(text, d + QLatin1Char(' ') + t).isValid()) return true;
    }
    return false;
}

StatusLines ClassifyUtilityText(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Text without a colon is not in key:value form and is shown nowhere.
    if (colon < 0) return {};
    // Only the first colon splits key from value, so the value keeps any later colons.
    // "Message:Done at 12:30" has key "Message" and value "Done at 12:30".
    const QString value = text.mid(colon + 1);
    // The date test runs before the key is looked at, so a timestamp under any key goes to both
    // lists. "Start:12:30" becomes "**12:30**" even though "Start" is neither Message nor Error.
    if (ReadsAsDateOrTime(value)) {
        return {QStringLiteral("**") + value + QStringLiteral("**"), true, true};
    }
    const QStringView key = QStringView(text).first(colon);
    if (key == QLatin1String("Message")) return {value, true, false};
    if (key == QLatin1String("Error")) return {value, false, true};
    return {};
}

}  // namespace tilm
