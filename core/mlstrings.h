#pragma once

// Texts by string id in the current language, with English as the fallback,
// the language names and the language-changed broadcast.

#include <QList>
#include <QObject>
#include <QString>

namespace tilm {

constexpr int kLangEnglish = 7177;
constexpr int kLangFrench = 1036;
constexpr int kLangPortuguese = 2070;
constexpr int kLangSpanish = 3082;

// Loads the four string tables (once).
void InitStrings();
// The text with the given id in the current language; English when the
// current language lacks it; empty when no table has it.
QString LoadText(int id);
int CurrentLanguage();
// Makes a language current; an unsupported id falls back to English. The
// name is only carried along with the broadcast.
void SetCurrentLanguage(int languageId);
void SetCurrentLanguage(int languageId, const QString& languageName);
bool IsSupportedLanguage(int languageId);

// Qt's own texts (standard buttons, the print and file dialogs) follow the
// current language: SetCurrentLanguage installs Qt's catalogue for it
// (qtbase_<language>.qm in Qt's translations folder; the same language of
// another country when the system has none for Portugal or France), once an
// application object exists. Without a catalogue Qt's texts stay in English.
// The folder searched: Qt's translations folder unless replaced (tests).
QString QtTranslationsFolder();
void SetQtTranslationsFolderForTesting(const QString& folder);

// English (South Africa), French, Portuguese, Spanish, in the order of the
// language dialog's list.
QList<int> SupportedLanguageIds();
// "English (South Africa)" ... ; "Invalid Language Index" for any other id.
QString EnglishLanguageName(int languageId);
// The language's own name as the system's locale data spells it, first
// letter in upper case; empty when the system has none.
QString NativeLanguageName(int languageId);

// The one broadcast object: every window connects its caption routine to
// languageChanged and disconnects when it closes.
class LanguageBroadcast : public QObject {
    Q_OBJECT
  public:
    static LanguageBroadcast* instance();
  signals:
    void languageChanged(int languageId, const QString& languageName);
};
// Makes the language current and tells every connected window.
void AnnounceLanguage(int languageId, const QString& languageName);

// The stored language choice (section MultiLang of the executable's settings).
struct LanguageChoice {
    int languageId = kLangEnglish;  // as stored (may be unsupported)
    QString languageName;
    bool showDialog = true;  // show the language dialog at start-up
};
LanguageChoice ReadLanguageChoice();
// Stores the current language with its English name and the start-up flag.
void SaveLanguageChoice(bool showDialog);

}  // namespace tilm
