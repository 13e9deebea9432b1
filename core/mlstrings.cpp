#include "mlstrings.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTextStream>

#include "usersettings.h"

namespace tilm {

namespace {
QHash<int, QHash<int, QString>> g_tables;
int g_current = kLangEnglish;
bool g_loaded = false;

QHash<int, QString> loadTable(int languageId) {
    QHash<int, QString> table;
    QFile f(QStringLiteral(":/strings/%1.tsv").arg(languageId));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return table;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0) continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok) continue;
        QString text = line.mid(tab + 1);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        table.insert(id, text);
    }
    return table;
}
}  // namespace

void InitStrings() {
    if (g_loaded) return;
    for (int id : {kLangEnglish, kLangFrench, kLangPortuguese, kLangSpanish})
        g_tables.insert(id, loadTable(id));
    g_loaded = true;
}

bool IsSupportedLanguage(int languageId) {
    return languageId == kLangEnglish || languageId == kLangFrench ||
           languageId == kLangPortuguese || languageId == kLangSpanish;
}

QString LoadText(int id) {
    InitStrings();
    const auto current = g_tables.constFind(g_current);
    if (current != g_tables.constEnd()) {
        const auto it = current->constFind(id);
        if (it != current->constEnd()) return *it;
    }
    return g_tables.value(kLangEnglish).value(id);
}

int CurrentLanguage() {
    return g_current;
}

void SetCurrentLanguage(int languageId) {
    g_current = IsSupportedLanguage(languageId) ? languageId : kLangEnglish;
}

void SetCurrentLanguage(int languageId, const QString&) {
    SetCurrentLanguage(languageId);
}

QList<int> SupportedLanguageIds() {
    return {kLangEnglish, kLangFrench, kLangPortuguese, kLangSpanish};
}

QString EnglishLanguageName(int languageId) {
    switch (languageId) {
        case kLangEnglish:
            return QStringLiteral("English (South Africa)");
        case kLangFrench:
            return QStringLiteral("French (France)");
        case kLangPortuguese:
            return QStringLiteral("Portuguese (Portugal)");
        case kLangSpanish:
            return QStringLiteral("Spanish (International Sort)");
        default:
            return QStringLiteral("Invalid Language Index");
    }
}

QString NativeLanguageName(int languageId) {
    QLocale locale;
    switch (languageId) {
        case kLangEnglish:
            locale = QLocale(QLocale::English, QLocale::SouthAfrica);
            break;
        case kLangFrench:
            locale = QLocale(QLocale::French, QLocale::France);
            break;
        case kLangPortuguese:
            locale = QLocale(QLocale::Portuguese, QLocale::Portugal);
            break;
        case kLangSpanish:
            locale = QLocale(QLocale::Spanish, QLocale::Spain);
            break;
        default:
            return QString();
    }
    QString name = locale.nativeLanguageName();
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

LanguageBroadcast* LanguageBroadcast::instance() {
    static LanguageBroadcast* broadcast = new LanguageBroadcast;
    return broadcast;
}

void AnnounceLanguage(int languageId, const QString& languageName) {
    SetCurrentLanguage(languageId, languageName);
    emit LanguageBroadcast::instance()->languageChanged(languageId, languageName);
}

namespace {
const QString kMultiLang = QStringLiteral("MultiLang");
}

LanguageChoice ReadLanguageChoice() {
    LanguageChoice c;
    bool ok = false;
    const int id = GetSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangId"))
                       .trimmed()
                       .toInt(&ok);
    // A stored id that is not a number counts as English.
    c.languageId = ok ? id : kLangEnglish;
    c.languageName = GetSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangName"));
    const QString show =
        GetSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("ShowDialog")).trimmed();
    // Anything but a clear "off" shows the dialog, so the user can always
    // reach the language choice.
    c.showDialog = show.isEmpty() || SettingToBool(show) ||
                   (show.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0 &&
                    show != QLatin1String("0"));
    return c;
}

void SaveLanguageChoice(bool showDialog) {
    SaveSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangId"),
                QString::number(CurrentLanguage()));
    SaveSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangName"),
                EnglishLanguageName(CurrentLanguage()));
    SaveSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("ShowDialog"),
                showDialog ? QStringLiteral("-1") : QStringLiteral("0"));
}

}  // namespace tilm
