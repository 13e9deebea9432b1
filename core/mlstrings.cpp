/*
 * Keeps per-language string tables, loaded once from the resource files ":/strings/<id>.tsv", and
 * answers lookups in the current language with English as the fallback. Changing the language also
 * swaps Qt's own catalogue, on the application's thread once an application object exists.
 * AnnounceLanguage adds the broadcast to open windows. The language choice is read from and saved
 * to the MultiLang section of the executable's settings.
 */
#include "mlstrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTextStream>
#include <QThread>
#include <QTranslator>

#include "usersettings.h"

namespace tilm {

namespace {
// Maps language id to string id to text; InitStrings fills it once and nothing changes it after
// that.
QHash<int, QHash<int, QString>> g_tables;
int g_current = kLangEnglish;
bool g_loaded = false;

// Reads "id<TAB>text" lines. A missing resource yields an empty table, and lines without a tab,
// with a tab first or with a non-numeric id are skipped. A literal "\n" becomes a line break, and
// a repeated id keeps its last text.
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

QString g_qtFolderForTesting;
// Qt's catalogue in use, the language it was chosen for (0: none yet) and
// whether one was found (it goes with the application object).
QPointer<QTranslator> g_qtTranslator;
int g_qtLanguage = 0;
bool g_qtInstalled = false;

// Any id other than French, Portuguese or Spanish maps to English (South Africa).
QLocale localeOf(int languageId) {
    switch (languageId) {
        case kLangFrench:
            return QLocale(QLocale::French, QLocale::France);
        case kLangPortuguese:
            return QLocale(QLocale::Portuguese, QLocale::Portugal);
        case kLangSpanish:
            return QLocale(QLocale::Spanish, QLocale::Spain);
        default:
            return QLocale(QLocale::English, QLocale::SouthAfrica);
    }
}

// Qt's catalogue for the language: the country's, the language's, else
// that of the same language in another country (Debian ships Portuguese
// for Brazil only).
bool loadQtCatalogue(QTranslator& translator, int languageId) {
    const QLocale locale = localeOf(languageId);
    const QString folder = QtTranslationsFolder();
    // The language part of the locale name, as "pt" from "pt_PT".
    const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
    // Tries qtbase_pt_PT.qm, then qtbase_pt.qm.
    if (translator.load(QStringLiteral("qtbase_") + locale.name(), folder)) return true;
    // The list is sorted by name, so the first loadable file of the language wins, such as
    // qtbase_pt_BR.qm when Portugal's is absent.
    const QStringList others = QDir(folder).entryList(
        {QStringLiteral("qtbase_%1_*.qm").arg(language)}, QDir::Files, QDir::Name);
    for (const QString& file : others)
        if (translator.load(file, folder)) return true;
    return false;
}

// Puts Qt's catalogue of the current language in place of the one before.
// Only on the application's thread, once the application object exists; a
// later call catches up.
void followWithQtTexts() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    // There is nothing to do when the language is unchanged and the translator's presence still
    // matches the record. The QPointer turns null if the application object deleted the
    // translator, which forces a new install.
    if (g_qtLanguage == g_current && g_qtInstalled == !g_qtTranslator.isNull()) return;
    if (g_qtTranslator) {
        QCoreApplication::removeTranslator(g_qtTranslator);
        delete g_qtTranslator;
    }
    // The language is recorded before loading, so one without a catalogue is not searched again on
    // each call.
    g_qtLanguage = g_current;
    g_qtInstalled = false;
    // Qt speaks English of itself.
    if (g_current == kLangEnglish) return;
    // Parented to the application, so it is deleted with it; the QPointer then notices.
    auto* translator = new QTranslator(app);
    if (!loadQtCatalogue(*translator, g_current)) {
        delete translator;
        return;
    }
    g_qtTranslator = translator;
    g_qtInstalled = true;
    QCoreApplication::installTranslator(translator);
}
}  // namespace

QString QtTranslationsFolder() {
    return g_qtFolderForTesting.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                          : g_qtFolderForTesting;
}

void SetQtTranslationsFolderForTesting(const QString& folder) {
    g_qtFolderForTesting = folder;
    g_qtLanguage = 0;  // the next change of language looks again
}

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
    // The current table is tried first; otherwise the English table is used, which gives an empty
    // string when the id is in neither.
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
    // An id such as 9999 becomes English, so g_current always names one of the four tables.
    g_current = IsSupportedLanguage(languageId) ? languageId : kLangEnglish;
    followWithQtTexts();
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
    // Created on first use and never deleted, so connections made by windows stay valid until the
    // program ends.
    static LanguageBroadcast* broadcast = new LanguageBroadcast;
    return broadcast;
}

void AnnounceLanguage(int languageId, const QString& languageName) {
    // The language is made current before the signal, so slots that call LoadText already get the
    // new texts.
    SetCurrentLanguage(languageId, languageName);
    emit LanguageBroadcast::instance()->languageChanged(languageId, languageName);
}

namespace {
const QString kMultiLang = QStringLiteral("MultiLang");
}

LanguageChoice ReadLanguageChoice() {
    LanguageChoice c;
    bool ok = false;
    // Surrounding blanks are trimmed, so " 1036 " still reads as a number.
    const int id = GetSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangId"))
                       .trimmed()
                       .toInt(&ok);
    // A stored id that is not a number counts as English.
    c.languageId = ok ? id : kLangEnglish;
    c.languageName = GetSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangName"));
    // Thus "-1", "True" or "yes" show the dialog, while "0" or "false" hide it unless
    // SettingToBool counts them as true.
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
    // Stores CurrentLanguage(), so what gets written is whatever SetCurrentLanguage settled on,
    // with English in place of an unsupported id.
    SaveSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangId"),
                QString::number(CurrentLanguage()));
    SaveSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("LangName"),
                EnglishLanguageName(CurrentLanguage()));
    // "-1" and "0" are read back by ReadLanguageChoice as shown and hidden.
    SaveSetting(SettingsRoot::Executable, kMultiLang, QStringLiteral("ShowDialog"),
                showDialog ? QStringLiteral("-1") : QStringLiteral("0"));
}

}  // namespace tilm
