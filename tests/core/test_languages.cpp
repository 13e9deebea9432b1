/*
 * Exercises the program's language support: text lookup by id with English fallback, language
 * names, the compiled-in string tables and the language dialog. The dialog runs in three steps:
 * prepare(startup) reads the stored choice, applies it and says whether to show the dialog;
 * OkButton_Click() applies the selected row; finish() stores the result under the executable's
 * MultiLang settings. Applying a language broadcasts its id, unloads the registered child windows
 * and switches Qt's own translations. Tests that touch settings use the EnvTest fixture, and the
 * helpers read and seed MultiLang keys directly.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "childwindow.h"
#include "formregistry.h"
#include "languageselect.h"
#include "messages.h"
#include "mlstrings.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using tilmtest::EnvTest;

namespace {
// The default "<missing>" lets a check tell a key that was never written from one stored empty.
QString multiLang(const char* key) {
    return GetSetting(SettingsRoot::Executable, QStringLiteral("MultiLang"),
                      QString::fromLatin1(key), QStringLiteral("<missing>"));
}
// Seeds a stored choice before prepare() reads it.
void storeMultiLang(const char* key, const char* value) {
    SaveSetting(SettingsRoot::Executable, QStringLiteral("MultiLang"), QString::fromLatin1(key),
                QString::fromLatin1(value));
}
// The language id sits in the UserRole data of each row; -1 stands for no current row, so a
// cleared selection cannot be mistaken for any language.
int selectedId(const LanguageSelect& d) {
    return d.LanguageList->currentItem() ? d.LanguageList->currentItem()->data(Qt::UserRole).toInt()
                                         : -1;
}
}  // namespace

TEST(Languages, LookupNamesAndFallback) {
    // The tables are set up first; the current language then picks the table LoadText reads.
    InitStrings();
    SetCurrentLanguage(kLangEnglish);
    EXPECT_EQ(LoadText(231), QStringLiteral("OK"));
    EXPECT_EQ(LoadText(48), QStringLiteral("Database"));
    // An id no table has gives an empty text; a language that lacks an id
    // falls back to English.
    EXPECT_TRUE(LoadText(999999).isEmpty());
    // Id 231 reads "OK" in French too, while id 48 is only required to be non-empty, since its
    // French wording is not fixed here.
    SetCurrentLanguage(kLangFrench);
    EXPECT_EQ(LoadText(231), QStringLiteral("OK"));
    EXPECT_FALSE(LoadText(48).isEmpty());
    // An unsupported id does not keep French: the current language becomes English.
    SetCurrentLanguage(1033);
    EXPECT_EQ(CurrentLanguage(), kLangEnglish);

    // Dialog rows follow this order, which the tests below rely on: row 0 is English, row 2
    // Portuguese.
    EXPECT_EQ(SupportedLanguageIds(),
              (QList<int>{kLangEnglish, kLangFrench, kLangPortuguese, kLangSpanish}));
    // The unsupported id 1033 gets a fixed English text rather than an empty one.
    const struct {
        int id;
        const char* english;
    } names[] = {{7177, "English (South Africa)"},
                 {1036, "French (France)"},
                 {2070, "Portuguese (Portugal)"},
                 {3082, "Spanish (International Sort)"},
                 {1033, "Invalid Language Index"}};
    for (const auto& n : names)
        EXPECT_EQ(EnglishLanguageName(n.id), QString::fromLatin1(n.english));
    EXPECT_EQ(NativeLanguageName(kLangEnglish), QStringLiteral("English"));
    EXPECT_EQ(NativeLanguageName(kLangFrench), QStringLiteral("Français"));
    // The locale data may name the variant ("Português europeu").
    EXPECT_TRUE(NativeLanguageName(kLangPortuguese).startsWith(QStringLiteral("Português")));
    EXPECT_TRUE(NativeLanguageName(kLangSpanish).startsWith(QStringLiteral("Español")));
    // Unlike its English name, the native name of an unsupported id is empty.
    EXPECT_TRUE(NativeLanguageName(1033).isEmpty());
}

namespace {
// The compiled-in table of a language: id -> text as written.
QMap<int, QString> stringTable(int languageId) {
    // A resource that cannot be opened gives an empty map, which the test below rejects for
    // English.
    QMap<int, QString> table;
    QFile f(QStringLiteral(":/strings/%1.tsv").arg(languageId));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return table;
    // Each line is "id<TAB>text". A line with no tab, or a tab at position 0, is skipped, and a
    // repeated id keeps its last text: "231\tOK" gives table[231] == "OK".
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0) table.insert(line.left(tab).toInt(), line.mid(tab + 1));
    }
    return table;
}

// The placeholders of a text, in order of appearance, as a sorted list.
QStringList placeholders(const QString& text) {
    QStringList found;
    // A percent sign and one digit, so "%10" counts as "%1". Sorting lets a translation move its
    // placeholders: "from %1 to %2" and "de %2 à %1" both give [%1, %2].
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = marker.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    return found;
}
}  // namespace

// Every text of the English table is translated into the three other
// languages, with the same placeholders, and no table has an id English
// lacks.
TEST(Languages, EveryTextIsTranslatedWithItsPlaceholders) {
    const QMap<int, QString> english = stringTable(kLangEnglish);
    ASSERT_FALSE(english.isEmpty());
    for (int language : {kLangFrench, kLangPortuguese, kLangSpanish}) {
        SCOPED_TRACE(language);
        const QMap<int, QString> other = stringTable(language);
        // Equal key lists catch both ids a translation lacks and ids that only the translation
        // has.
        EXPECT_EQ(other.keys(), english.keys());
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const QString text = other.value(it.key());
            // A text of spaces alone counts as missing; the failing id is printed with the
            // message.
            EXPECT_FALSE(text.trimmed().isEmpty()) << it.key();
            EXPECT_EQ(placeholders(text), placeholders(it.value())) << it.key();
        }
    }
}

TEST_F(EnvTest, FirstRunShowsTheDialogWithEnglishAndStoresTheChoice) {
    LanguageSelect d;
    // true from the start-up call means the dialog is to be shown; with nothing stored the program
    // runs in English.
    EXPECT_TRUE(d.prepare(true));
    EXPECT_EQ(CurrentLanguage(), kLangEnglish);
    EXPECT_EQ(d.LanguageList->count(), 4);
    EXPECT_EQ(selectedId(d), kLangEnglish);
    EXPECT_TRUE(d.chkShowOnStartup->isChecked());
    // Only finish() writes the settings, so the stored values are read after it. The English id is
    // stored as "7177", and a ticked box as "-1".
    d.OkButton_Click();
    d.finish();
    EXPECT_EQ(multiLang("LangId"), QStringLiteral("7177"));
    EXPECT_EQ(multiLang("LangName"), QStringLiteral("English (South Africa)"));
    EXPECT_EQ(multiLang("ShowDialog"), QStringLiteral("-1"));
}

TEST_F(EnvTest, StoredFrenchWithTheDialogOffStartsInFrenchWithoutTheDialog) {
    storeMultiLang("LangId", "1036");
    storeMultiLang("ShowDialog", "0");
    {
        LanguageSelect d;
        // With ShowDialog "0" the start-up call returns false, yet it still switches to the stored
        // language.
        EXPECT_FALSE(d.prepare(true));
        EXPECT_EQ(CurrentLanguage(), kLangFrench);
    }
    // The menu command shows it all the same, with the box unticked.
    LanguageSelect d;
    // From the menu, prepare(false) shows the dialog whatever ShowDialog holds, with the stored
    // language selected.
    EXPECT_TRUE(d.prepare(false));
    EXPECT_EQ(selectedId(d), kLangFrench);
    EXPECT_FALSE(d.chkShowOnStartup->isChecked());
}

TEST_F(EnvTest, UnsupportedStoredLanguageRunsInEnglishAndIsReplaced) {
    storeMultiLang("LangId", "1033");
    LanguageSelect d;
    // An unsupported stored id shows the dialog and runs in English.
    EXPECT_TRUE(d.prepare(true));
    EXPECT_EQ(CurrentLanguage(), kLangEnglish);
    // Closed with the close box: the ticked box change is discarded.
    d.chkShowOnStartup->setChecked(false);
    // Closing through finish() without OK keeps ShowDialog "-1", yet the unsupported id is still
    // replaced by English's.
    d.finish();
    EXPECT_EQ(multiLang("LangId"), QStringLiteral("7177"));
    EXPECT_EQ(multiLang("ShowDialog"), QStringLiteral("-1"));
}

namespace {
// Counts Form_Unload calls, so the test can see that a language change unloads each open child
// window.
class Unloading : public ChildWindow {
  public:
    explicit Unloading(int* unloads) : m_unloads(unloads) {}
    void Form_Unload() override { ++*m_unloads; }

  private:
    int* m_unloads;
};
}  // namespace

TEST_F(EnvTest, ChoosingALanguageTellsEveryWindowAndClosesTheChildWindows) {
    // The registry is emptied first, so the count below covers only these two windows.
    ResetFormRegistry();
    int unloads = 0;
    OpenChildWindow(QStringLiteral("R1"), new Unloading(&unloads));
    OpenChildWindow(QStringLiteral("G1"), new Unloading(&unloads));
    QList<int> heard;
    QObject receiver;
    // Each broadcast id is collected; the connection ends when receiver goes out of scope.
    QObject::connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, &receiver,
                     [&heard](int id, const QString&) { heard << id; });

    LanguageSelect d;
    d.prepare(false);
    // Anything broadcast while preparing is dropped, so only the OK clicks are counted.
    heard.clear();
    // No selection: nothing happens.
    d.LanguageList->setCurrentItem(nullptr);
    d.OkButton_Click();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(RegisteredWindowCount(), 2);

    d.LanguageList->setCurrentRow(2);
    d.chkShowOnStartup->setChecked(false);
    d.OkButton_Click();
    d.finish();
    // One broadcast with the new id, both windows unloaded and unregistered, and the unticked box
    // stored as "0".
    EXPECT_EQ(heard, QList<int>{kLangPortuguese});
    EXPECT_EQ(CurrentLanguage(), kLangPortuguese);
    EXPECT_EQ(RegisteredWindowCount(), 0);
    EXPECT_EQ(unloads, 2);
    EXPECT_EQ(multiLang("LangId"), QStringLiteral("2070"));
    EXPECT_EQ(multiLang("LangName"), QStringLiteral("Portuguese (Portugal)"));
    EXPECT_EQ(multiLang("ShowDialog"), QStringLiteral("0"));
}

// Qt's own dialogs speak the chosen language too: the stored language at
// start-up, each choice in the language dialog, English again afterwards.
// Without Qt's catalogues they stay in English and nothing is said.
TEST_F(EnvTest, QtsOwnTextsFollowTheChosenLanguage) {
    // A standard button's text comes from Qt's own translations, not from the program's tables.
    auto cancelButton = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    };
    auto printTitle = [] { return QCoreApplication::translate("QPrintDialog", "Print"); };
    // The run must start in English, or the later comparisons would prove nothing.
    ASSERT_EQ(cancelButton(), QStringLiteral("Cancel"));

    storeMultiLang("LangId", "1036");
    storeMultiLang("ShowDialog", "0");
    {
        LanguageSelect d;
        // The start-up call alone, with the dialog off, already installs Qt's French texts.
        EXPECT_FALSE(d.prepare(true));
    }
    EXPECT_EQ(cancelButton(), QStringLiteral("Annuler"));

    // Portuguese and Spanish share both words, so rows 2 and 3 differ only in id; the last case
    // returns to English.
    struct Case {
        int row;
        const char* cancel;
        const char* print;
    } cases[] = {{2, "Cancelar", "Imprimir"},
                 {3, "Cancelar", "Imprimir"},
                 {1, "Annuler", "Imprimer"},
                 {0, "Cancel", "Print"}};
    LanguageSelect d;
    d.prepare(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        d.LanguageList->setCurrentRow(c.row);
        d.OkButton_Click();
        EXPECT_EQ(cancelButton(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(printTitle(), QString::fromUtf8(c.print));
    }

    // An empty folder stands in place of Qt's catalogues; earlier messages are taken first, so
    // only those from this switch are counted.
    QTemporaryDir none;
    TakeShownMessages();
    SetQtTranslationsFolderForTesting(none.path());
    d.LanguageList->setCurrentRow(1);
    d.OkButton_Click();
    // The program's own language still changes, Qt's texts stay English, and no message is shown.
    EXPECT_EQ(CurrentLanguage(), kLangFrench);
    EXPECT_EQ(cancelButton(), QStringLiteral("Cancel"));
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    // The default folder and English are restored for the tests that follow.
    SetQtTranslationsFolderForTesting(QString());
    SetCurrentLanguage(kLangEnglish);
}
