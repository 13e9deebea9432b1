/*
 * Tests the frmDownloadRiva window. The window lists the readings files in the data folder and
 * imports the ticked ones into their profiles' tables. It copies the imported files to a backup
 * folder and reports through messages that TakeShownMessages collects. The fixture makes the
 * ImportTest database active and opens a connection for each test. Its helpers read the list's
 * items, tick items by text and gather message titles. Further tests cover partial failures,
 * low-battery reporting, the busy state during an import, the progress bar, starting the external
 * converter and switching language.
 */
#include <gtest/gtest.h>

#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTest>

#include "frmdownloadriva.h"
#include "importfixture.h"
#include "mlstrings.h"
#include "moddb.h"
#include "usersettings.h"

using namespace tilm;

namespace {

class RivaWindowTest : public tilmtest::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        // Making dbPath active before connecting sends the window's imports into the fixture's
        // database.
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
    }
    void TearDown() override { CloseDatabaseConnection(); }

    // Reads one role from every item, for example kFileNameRole for the full file name.
    static QStringList texts(const QListWidget* list, int role = Qt::DisplayRole) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->data(role).toString();
        return out;
    }
    // Ticks every item whose text matches, so duplicate texts would all be ticked.
    static void tick(QListWidget* list, const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text) list->item(i)->setCheckState(Qt::Checked);
    }
    static QStringList titles(const QList<UserMessage>& shown) {
        QStringList out;
        for (const UserMessage& m : shown) out << m.title;
        return out;
    }
};

}  // namespace

TEST_F(RivaWindowTest, ListsReadingsFilesByTheirRealNamesAndImportsThem) {
    // Only 102 and 105 have profiles, and only they are ticked below.
    addProfile(102);
    addProfile(105);
    // Only names ending in .csv, in any letter case, are listed. The text is the name up to its
    // first dot, so 105.old.csv shows as 105, and the full name is kept under kFileNameRole.
    for (const char* name :
         {"101.csv", "102.CSV", "103.Csv", "104.dat", "notes.txt", "105.old.csv"})
        writeFile(QString::fromLatin1(name), line(1, "08:00"));
    frmDownloadRiva w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rivasonde"));
    EXPECT_EQ(w.lblZyvo->text(), QStringLiteral("Rivasonde Download"));
    EXPECT_EQ(texts(w.lstRivaData), (QStringList{"101", "102", "103", "105"}));
    EXPECT_EQ(texts(w.lstRivaData, frmDownloadRiva::kFileNameRole),
              (QStringList{"101.csv", "102.CSV", "103.Csv", "105.old.csv"}));

    // Nothing ticked.
    QTest::mouseClick(w.cmdZyvoImport, Qt::LeftButton);
    auto shown = TakeShownMessages();
    // Exactly one message, asking for a tick; nothing is imported.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("No files are ticked for import!"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Please tick the box next to a file to import it!"));

    tick(w.lstRivaData, QStringLiteral("102"));
    tick(w.lstRivaData, QStringLiteral("105"));
    QTest::mouseClick(w.cmdZyvoImport, Qt::LeftButton);
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Import finished"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Finished with import!\r\n\r\nReadings stored: 2\r\n"
                                            "Readings already stored: 0\r\nLines not readable: 0"));
    // Each file held one line, so one row per profile and Readings stored: 2.
    EXPECT_EQ(rows(102), 1);
    EXPECT_EQ(rows(105), 1);
    // Imported files leave the list; the unticked 101 and 103 stay.
    EXPECT_EQ(texts(w.lstRivaData), (QStringList{"101", "103"}));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.pgb->isHidden());
    EXPECT_TRUE(w.lblFilecnt->text().isEmpty());
    // The files are copied with their names unchanged, letter case included, into the first folder
    // under BackupFolder().
    const QString folder = BackupFolder() + QLatin1Char('/') + backupFolders().value(0);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/102.CSV")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/105.old.csv")));

    // A refresh shows new files unticked.
    tick(w.lstRivaData, QStringLiteral("101"));
    writeFile(QStringLiteral("106.csv"), line(1, "08:00"));
    // A refresh rebuilds the list: 101's tick is lost and the new 106 appears unticked.
    QTest::mouseClick(w.cmdRefresh, Qt::LeftButton);
    EXPECT_EQ(texts(w.lstRivaData), (QStringList{"101", "103", "106"}));
    for (int i = 0; i < w.lstRivaData->count(); ++i)
        EXPECT_EQ(w.lstRivaData->item(i)->checkState(), Qt::Unchecked);
}

TEST_F(RivaWindowTest, FailureInTheSecondOfThreeFiles) {
    for (qint64 id : {101, 102, 103}) addProfile(id);
    tilm::SqliteDb& shared = DbConnection();
    // The trigger aborts only the 09:00 insert into profile 102, so the second of 102's three
    // lines fails partway through the file.
    shared.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Data_Prof_102 WHEN "
                       "NEW.Reading_Time = '09:00:00' BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END"));
    const QByteArray bad16 = "\"2024/04/30 10:00,101,1,2,3,4,5,6,7,8,9,10,11,12,3.9\",1\"\r\n";
    // 101 has two good lines around two copies of bad16, which make up the two unreadable lines in
    // the report.
    writeFile(QStringLiteral("101.csv"), line(1, "08:00") + bad16 + bad16 + line(1, "09:00"));
    writeFile(QStringLiteral("102.csv"), line(1, "08:00") + line(1, "09:00") + line(1, "10:00"));
    // 103's lines are built with 3.9 and 3.2, and the report names 103 under low battery warnings.
    writeFile(QStringLiteral("103.csv"), line(1, "08:00", 3.9) + line(1, "09:00", 3.2));
    // 999 has no profile, so it is left in the data folder and named at the end of the report.
    writeFile(QStringLiteral("999.csv"), line(1, "08:00"));

    frmDownloadRiva w;
    for (const char* t : {"101", "102", "103", "999"}) tick(w.lstRivaData, QString::fromLatin1(t));
    QTest::mouseClick(w.cmdZyvoImport, Qt::LeftButton);
    const auto shown = TakeShownMessages();
    // Both error messages come before the summary, and the first names 102's full path.
    EXPECT_EQ(titles(shown),
              (QStringList{"Errors in file!", "Errors in file!", "Import finished"}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("There was an error in file ") +
                                         dataFolder() + QStringLiteral("/102.csv")));
    EXPECT_EQ(shown[1].text, QStringLiteral("There were some errors in the file(s). These records "
                                            "were not imported!"));
    EXPECT_EQ(shown[2].text,
              QStringLiteral(
                  "Finished with import!\r\n\r\nReadings stored: 4\r\nReadings already "
                  "stored: 0\r\nLines not readable: 2\r\n\r\nThe following probes have low battery "
                  "warnings:\r\n103\r\n\r\nNothing of these files was stored "
                  "because of an error; they stay in the data folder:\r\n102.csv"
                  "\r\n\r\nThese files were left in the data folder "
                  "because their profile does not exist:\r\n999.csv"));
    // Readings stored: 4 is 101's two plus 103's two. Nothing of 102 is kept, although its 08:00
    // line came before the refused one.
    EXPECT_EQ(rows(101), 2);
    EXPECT_EQ(rows(102), 0);
    EXPECT_EQ(rows(103), 2);
    // Only the files that were not imported stay listed.
    EXPECT_EQ(texts(w.lstRivaData), (QStringList{"102", "999"}));
}

TEST_F(RivaWindowTest, IgnoringLowBatteryWarningsLeavesOnlyTheFinishedText) {
    addProfile(101);
    writeFile(QStringLiteral("101.csv"), line(1, "08:00", 3.1));
    frmDownloadRiva w;
    tick(w.lstRivaData, QStringLiteral("101"));
    // Checking chkWarnBatt drops the low battery section, although the line is built with 3.1.
    w.chkWarnBatt->setChecked(true);
    QTest::mouseClick(w.cmdZyvoImport, Qt::LeftButton);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Finished with import!\r\n\r\nReadings stored: 1\r\n"
                                            "Readings already stored: 0\r\nLines not readable: 0"));
    EXPECT_EQ(rows(101), 1);
}

// The batch runs off the user-interface thread: the window handles its
// events while a file is imported, and cannot be closed meanwhile.
TEST_F(RivaWindowTest, WindowHandlesEventsDuringTheImportAndStaysOpen) {
    addProfile(101);
    writeFile(QStringLiteral("101.csv"), line(1, "08:00") + line(1, "09:00"));
    frmDownloadRiva w;
    w.show();
    tick(w.lstRivaData, QStringLiteral("101"));
    bool handled = false, busy = false, stayedOpen = false;
    // Queued, the lambda runs only if the event loop turns while the import started by the click
    // is still going. It records whether the window is disabled with its progress bar shown, then
    // tries to close the window.
    QMetaObject::invokeMethod(
        &w,
        [&] {
            handled = true;
            busy = !w.isEnabled() && w.pgb->isVisible();
            w.reject();
            stayedOpen = w.isVisible();
        },
        Qt::QueuedConnection);
    // click() returns only after the import and its messages are done, so the checks below see the
    // final state.
    w.cmdZyvoImport->click();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(stayedOpen);
    // The window is enabled again once the batch ends.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(rows(101), 2);
    EXPECT_EQ(titles(TakeShownMessages()), QStringList{QStringLiteral("Import finished")});
}

TEST_F(RivaWindowTest, ProgressBarStopsAtItsMaximum) {
    frmDownloadRiva w;
    w.pgb->setRange(0, 100);
    w.pgb->setValue(0);
    // AdvanceProgress adds to the value: 0 + 90 gives 90, and 90 + 20 = 110 is held at the maximum
    // of 100.
    w.AdvanceProgress(90);
    EXPECT_EQ(w.pgb->value(), 90);
    w.AdvanceProgress(20);
    EXPECT_EQ(w.pgb->value(), 100);
}

TEST_F(RivaWindowTest, ConverterMissingGetsAMessage) {
    frmDownloadRiva w;
    QTest::mouseClick(w.cmdDownload, Qt::LeftButton);  // the default path: nothing there
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    // The message names the full default path inside the data folder.
    EXPECT_TRUE(shown[0].text.contains(dataFolder() + QStringLiteral("/RivasondeCSV.exe")));

    // The setting will point at this script, which the test never makes executable.
    const QString notRunnable = writeFile(QStringLiteral("conv.sh"), "#!/bin/sh\n");
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RivasondeConverter"), notRunnable);
    QTest::mouseClick(w.cmdDownload, Qt::LeftButton);
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("cannot be run")));
}

// A stand-in converter writes a readings file into the data folder; the
// window starts it and lists the file after a refresh.
TEST_F(RivaWindowTest, StartsTheConverterFromItsSetting) {
    const QString scripts = env.path(QStringLiteral("Other"));
    // A space in the file name checks that the path is passed as one piece.
    const QString script = scripts + QStringLiteral("/fake converter.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes 201.tmp and then renames it, so 201.csv appears only once it is
        // complete.
        f.write(
            "#!/bin/sh\n"
            "printf '\"2024/05/01 08:00,201,1,2,3,4,5,6,7,8,9,10,11,12,3.9\"\\r\\n' > \"" +
            QFile::encodeName(dataFolder()) +
            "/201.tmp\"\n"
            "mv \"" +
            QFile::encodeName(dataFolder()) + "/201.tmp\" \"" + QFile::encodeName(dataFolder()) +
            "/201.csv\"\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Kept relative to the program folder.
    SaveSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                QStringLiteral("RivasondeConverter"), QStringLiteral("Other/fake converter.sh"));

    // The watch starts before the converter runs, so its change to the folder is not missed.
    QFileSystemWatcher watcher({dataFolder()});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    frmDownloadRiva w;
    EXPECT_EQ(w.lstRivaData->count(), 0);
    QTest::mouseClick(w.cmdDownload, Qt::LeftButton);
    // A converter that starts shows no message.
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    const QString written = dataFolder() + QStringLiteral("/201.csv");
    while (!QFile::exists(written)) ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(w.lstRivaData->count(), 0);  // only a refresh shows it
    QTest::mouseClick(w.cmdRefresh, Qt::LeftButton);
    // The refresh lists the converter's output under its number.
    EXPECT_EQ(texts(w.lstRivaData), QStringList{"201"});
}

TEST_F(RivaWindowTest, TakesTheNewLanguageAtOnce) {
    frmDownloadRiva w;
    EXPECT_EQ(w.cmdZyvoImport->text(), QStringLiteral("Import"));
    // Announcing French retranslates the open window at once, and switching back restores the
    // English title.
    AnnounceLanguage(kLangFrench, QStringLiteral("French"));
    EXPECT_EQ(w.cmdZyvoImport->text(), QStringLiteral("Importer"));
    EXPECT_EQ(w.lblZyvo->text(), QStringLiteral("Téléchargement Rivasonde"));
    AnnounceLanguage(kLangEnglish, QStringLiteral("English"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rivasonde"));
}
