/*
 * Drives frmDownloadProbec in its two modes: optProbe[0] for Probec .DAT files and optProbe[1] for
 * Diviner .CSV files, each with its own texts and folder. Files are listed by name without
 * extension in lstProbecData. The fixture opens the program's shared database connection on the
 * season file and adds profile 12; texts and ticks read the list back. The mode and each mode's
 * folder are saved and restored at the next opening. Import works on the ticked entries and
 * reports through shown messages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "frmdownloadprobec.h"
#include "importfixture.h"
#include "moddb.h"
#include "programfolder.h"
#include "usersettings.h"

using namespace tilm;

namespace {

class ProbecWindowTest : public tilmtest::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
        addProfile(12);
    }
    void TearDown() override { CloseDatabaseConnection(); }

    static QStringList texts(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static QList<Qt::CheckState> ticks(const QListWidget* list) {
        QList<Qt::CheckState> out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->checkState();
        return out;
    }
    static QString probecFolder() { return DataFolder() + QStringLiteral("Probec"); }
    static QString divinerFolder() { return DataFolder() + QStringLiteral("Diviner"); }
};

}  // namespace

TEST_F(ProbecWindowTest, FirstOpeningModesAndBrowsePersist) {
    {
        frmDownloadProbec w;
        w.show();
        // No settings yet: Probec mode, the default folder, empty, and its box.
        EXPECT_TRUE(w.optProbe[0]->isChecked());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Probec"));
        EXPECT_EQ(w.lblZyvo->text(), QStringLiteral("Probec Import"));
        EXPECT_EQ(w.cmdDownloadProbe->text(), QStringLiteral("Dump Probec"));
        EXPECT_EQ(w.ProbecDir->text(), QDir::toNativeSeparators(probecFolder()));
        EXPECT_EQ(w.lstProbecData->count(), 0);
        auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Could not locate *.DAT files!")));

        // Browse: the chosen file's folder is kept and listed, whatever separator it ends in.
        const QString chosen = env.path(QStringLiteral("Probe/Data"));
        ASSERT_TRUE(QDir().mkpath(chosen));
        for (const char* name : {"PRB00077.DAT", "PRB00078.dat", "notes.txt"})
            writeFile(QString::fromLatin1(name), "12,2024/03/15,08:00,1\r\n", chosen);
        // chooseFile replaces the file dialog: it receives the filter, which must offer Probec
        // .DAT files, and returns the chosen path.
        w.chooseFile = [&](const QString&, const QString& filter) {
            EXPECT_TRUE(filter.startsWith(QStringLiteral("Probec Data (*.DAT")));
            return chosen + QStringLiteral("/PRB00077.DAT");
        };
        w.cmdBrowse_Click();
        // Browse lists the chosen file's folder: .DAT files in any case, without extension, with
        // notes.txt left out.
        EXPECT_EQ(texts(w.lstProbecData), (QStringList{"PRB00077", "PRB00078"}));
        EXPECT_EQ(w.ProbecDir->text(), QDir::toNativeSeparators(chosen));
        EXPECT_TRUE(TakeShownMessages().isEmpty());

        // Mark All does nothing while the list has no current entry.
        w.chkSelectAll->click();
        EXPECT_EQ(ticks(w.lstProbecData), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked}));
        // The click above, made without a current row, ticked nothing; with row 0 current, the two
        // clicks below leave both entries ticked.
        w.lstProbecData->setCurrentRow(0);
        w.chkSelectAll->click();
        w.chkSelectAll->click();
        EXPECT_EQ(ticks(w.lstProbecData), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));

        // Diviner mode: its own texts, folder and files; Browse inside the
        // utility's backup folder keeps the folder above it.
        writeFile(QStringLiteral("farm12A.CSV"), "15 03 2024 10:30,1\r\n", divinerFolder());
        w.optProbe[1]->click();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Diviner"));
        EXPECT_EQ(w.lblZyvo->text(), QStringLiteral("Diviner Import"));
        EXPECT_EQ(w.cmdDownloadProbe->text(), QStringLiteral("Dump Diviner"));
        EXPECT_EQ(w.cmdBrowse->toolTip(), QStringLiteral("Select Diviner data files"));
        EXPECT_EQ(texts(w.lstProbecData), QStringList{"farm12A"});
        // Choosing a file inside "Diviner Backup" lists the folder above it, so only north05X from
        // Div appears.
        const QString backup = env.path(QStringLiteral("Div/Diviner Backup"));
        ASSERT_TRUE(QDir().mkpath(backup));
        writeFile(QStringLiteral("north05X.csv"), "15 03 2024 10:30,1\r\n",
                  env.path(QStringLiteral("Div")));
        w.chooseFile = [&](const QString&, const QString&) {
            return backup + QStringLiteral("/farm.CSV");
        };
        w.cmdBrowse_Click();
        EXPECT_EQ(texts(w.lstProbecData), QStringList{"north05X"});
        EXPECT_TRUE(TakeShownMessages().isEmpty());
    }
    // Remembered at the next opening.
    frmDownloadProbec again;
    again.show();
    EXPECT_TRUE(again.optProbe[1]->isChecked());
    EXPECT_EQ(again.ProbecDir->text(), QDir::toNativeSeparators(env.path(QStringLiteral("Div"))));
    again.optProbe[0]->click();
    EXPECT_EQ(again.ProbecDir->text(),
              QDir::toNativeSeparators(env.path(QStringLiteral("Probe/Data"))));
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

TEST_F(ProbecWindowTest, ImportsInBothModes) {
    // A.DAT holds one good line and one with month 13; B.DAT belongs to profile 13, which does not
    // exist.
    writeFile(QStringLiteral("A.DAT"), "12,2024/03/15,08:00,1\r\n12,2024/13/15,08:00,1\r\n",
              probecFolder());
    writeFile(QStringLiteral("B.DAT"), "13,2024/03/15,09:00,1\r\n", probecFolder());
    frmDownloadProbec w;
    w.show();
    ASSERT_EQ(texts(w.lstProbecData), (QStringList{"A", "B"}));
    // Importing with nothing ticked only shows a warning.
    w.cmdZyvoImport->click();
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("No files are ticked for import!"));

    // Select All needs a current row to act.
    w.lstProbecData->setCurrentRow(0);
    w.chkSelectAll->click();
    w.cmdZyvoImport->click();
    shown = TakeShownMessages();
    // A's bad line gives an error message, then the summary names B.DAT for its unknown profile;
    // only A's good line is stored.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(
        shown[0].text,
        QStringLiteral("There were some errors in the file. These records were not imported!"));
    EXPECT_EQ(shown[1].title, QStringLiteral("Import finished"));
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("Finished with import!")));
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("B.DAT")));  // profile 13 does not exist
    EXPECT_EQ(rows(12), 1);
    // The files stay and keep their ticks.
    EXPECT_EQ(ticks(w.lstProbecData), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.pgb->isHidden());

    // Diviner: the imported file moves away; the refresh of the emptied
    // folder shows no box.
    writeFile(QStringLiteral("farm12A.CSV"), "15 03 2024 10:30,5\r\n", divinerFolder());
    // The Diviner file farm12A, for profile 12, moves away on import, so the relisted folder is
    // empty.
    w.optProbe[1]->click();
    w.lstProbecData->item(0)->setCheckState(Qt::Checked);
    w.cmdZyvoImport->click();
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(
        QStringLiteral("Finished with import!\r\n\r\nReadings stored: ")));
    EXPECT_EQ(rows(12), 2);
    EXPECT_EQ(w.lstProbecData->count(), 0);
    EXPECT_FALSE(QFile::exists(divinerFolder() + QStringLiteral("/farm12A.CSV")));
}

TEST_F(ProbecWindowTest, MissingDumpUtilityIsReported) {
    frmDownloadProbec w;
    w.show();
    TakeShownMessages();
    // Dump Probec shows one message naming Probec.exe and ProbecUtility when the utility is not
    // found.
    w.cmdDownloadProbe->click();
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Probec.exe")));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("ProbecUtility")));
}
