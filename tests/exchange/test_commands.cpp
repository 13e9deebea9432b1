// The main window's backup commands: export, automatic backup, import and
// the mail backup, with the dialogs and the mail program replaced.

#include <QLineEdit>
#include <QPlainTextEdit>

#include "backuparchive.h"
#include "backupcommands.h"
#include "clock.h"
#include "exchangefixture.h"
#include "filesystemfaults.h"
#include "frmdatabaseconflict.h"
#include "frmmailimport.h"
#include "frmmailtext.h"
#include "mailsend.h"
#include "mlstrings.h"
#include "usersettings.h"

using namespace tilm;
using namespace tilmtest;

namespace {

struct LauncherCall {
    QString program;
    QStringList arguments;
};

class CommandsTest : public EnvTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureProgramFolders());
        env.installTemplate();
        dbPath = env.makeSeasonFile(QStringLiteral("2023.mdb"));
        {
            SqliteDb db;
            db.open(dbPath);
            AddProfile(db, 3, 120, 80);
            AddReading(db, 3, "2023-08-01", "06:00:00", 30.5);
        }
        SetActiveDatabasePath(dbPath);
        OpenDatabaseConnection();
        SetNowForTesting(QDateTime(QDate(2024, 1, 15), QTime(17, 30, 5)));
        InteractiveBackupFlag = true;  // as after start-up
        ExchangeHost host;
        host.closeDatabase = [this] {
            ++closed;
            CloseDatabaseConnection();
        };
        host.makeCurrent = [this](const QString& path) {
            madeCurrent << path;
            SetActiveDatabasePath(path);
            OpenDatabaseConnection();
            return true;
        };
        host.mailPanel = [this](bool on) { panel << on; };
        host.saveFileName = [this](const QString&) { return saveAnswer; };
        host.openFileName = [this] { return openAnswer; };
        host.showConflict = [this](frmDatabaseConflict& d) {
            conflictShown = true;
            d.cmdCancel_Click();
        };
        host.askMailText = [this] { return mailBody; };
        SetExchangeHost(host);
        SetProgramLauncher([this](const QString& program, const QStringList& args) {
            calls.push_back({program, args});
            return launcherFailure;
        });
        TakeShownMessages();
    }
    void TearDown() override {
        CloseDatabaseConnection();
        SetExchangeHost({});
        SetProgramLauncher(nullptr);
        SetImportSizeLimit(kDefaultImportSizeLimit);
        SetNowForTesting(QDateTime());
    }
    void setAgronomists(const QString& to, const QString& cc) {
        SaveSetting(SettingsRoot::Product, "Settings", "Agr", to);
        SaveSetting(SettingsRoot::Product, "Settings", "AgrCC", cc);
    }

    QString dbPath, saveAnswer, openAnswer, mailBody = QStringLiteral("body");
    QString launcherFailure;
    int closed = 0;
    bool conflictShown = false;
    QStringList madeCurrent;
    QList<bool> panel;
    std::vector<LauncherCall> calls;
};

TEST_F(CommandsTest, ExportReportsSuccessOnlyAfterTheArchiveIsWritten) {
    saveAnswer = env.path("Other/mine.tvb");
    EXPECT_TRUE(mnuExportDatabase_Click());
    EXPECT_EQ(ZipNames(saveAnswer), QStringList{"2023.mdb"});
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "Backup successfull!");
    EXPECT_TRUE(shown[0].text.endsWith(saveAnswer));

    saveAnswer = env.path("nowhere/mine.tvb");
    EXPECT_FALSE(mnuExportDatabase_Click());
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Critical);

    saveAnswer.clear();  // cancelled
    EXPECT_FALSE(mnuExportDatabase_Click());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

// Import Backup lists ".tvb" files: a name typed without it gets it.
TEST_F(CommandsTest, ExportAddsTheExtensionImportLooksFor) {
    const std::pair<const char*, const char*> cases[] = {
        {"Other/mine", "Other/mine.tvb"},
        {"Other/MINE.TVB", "Other/MINE.TVB"},
        {"Other/mine.zip", "Other/mine.zip.tvb"},
    };
    for (const auto& [typed, written] : cases) {
        SCOPED_TRACE(typed);
        saveAnswer = env.path(QString::fromLatin1(typed));
        ASSERT_TRUE(mnuExportDatabase_Click());
        EXPECT_EQ(LastExportPath, env.path(QString::fromLatin1(written)));
        EXPECT_EQ(ZipNames(LastExportPath), QStringList{"2023.mdb"});
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.endsWith(LastExportPath));
    }
    EXPECT_FALSE(QFileInfo::exists(env.path("Other/mine")));
}

TEST_F(CommandsTest, AutoBackupWritesTheDatedArchiveAndAReadOnlyFolderIsAnError) {
    CloseDatabaseConnection();  // the closing backup runs on the closed file
    MakeAutoBackup(false);
    EXPECT_TRUE(QDir(BackupFolder()).entryList(QDir::Files).isEmpty());
    MakeAutoBackup(true);
    EXPECT_EQ(QDir(BackupFolder()).entryList(QDir::Files),
              QStringList{"2023 - 20240115 173005.tvb"});
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    // A Backup folder that cannot be written to. Root may write into a
    // read-only folder, so there the folder's place is taken by a file.
    ASSERT_TRUE(QDir(BackupFolder()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(BackupFolder()));
    QFile::setPermissions(BackupFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(BackupFolder()).isWritable() || geteuid() == 0) {
        QFile::setPermissions(BackupFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir(BackupFolder()).removeRecursively());
        QFile blocker(BackupFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    MakeAutoBackup(true);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(shown[0].text.startsWith("The backup was NOT made."));
    QFile::setPermissions(BackupFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(CommandsTest, ImportNewDatabaseAndConflict) {
    saveAnswer = env.path("Other/2030.tvb");
    ASSERT_TRUE(mnuExportDatabase_Click());
    TakeShownMessages();

    openAnswer = saveAnswer;
    mnuImportDatabase_Click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(conflictShown);
    EXPECT_EQ(madeCurrent, QStringList{env.path("2030.mdb")});
    EXPECT_EQ(Readings(DbConnection(), 3).size(), 1);
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "The backup file has been successfully imported!");

    // The same again: the file exists, so the conflict dialog decides
    // (Cancel here) and the existing file becomes active.
    mnuImportDatabase_Click();
    EXPECT_TRUE(conflictShown);
    EXPECT_EQ(madeCurrent.last(), env.path("2030.mdb"));
    EXPECT_TRUE(QDir(env.home()).entryList({"Extracted-*"}, QDir::Dirs).isEmpty());
}

TEST_F(CommandsTest, RefusedImportKeepsTheDatabaseOpen) {
    for (const char* name : {"TilmDefDB.tvb", "new2026.tvb", "2031.tvb"}) {
        SCOPED_TRACE(name);
        openAnswer = env.path(QStringLiteral("Other/") + name);
        ASSERT_TRUE(MakeZip(openAnswer, {{"../evil.mdb", FileBytes(dbPath)}}));
        mnuImportDatabase_Click();
        EXPECT_EQ(closed, 0);
        EXPECT_TRUE(madeCurrent.isEmpty());
        EXPECT_TRUE(IsDatabaseConnectionOpen());
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.startsWith("The backup was NOT imported."));
    }
    SetImportSizeLimit(10);
    openAnswer = env.path("Other/2032.tvb");
    ASSERT_TRUE(MakeZip(openAnswer, {{"2023.mdb", FileBytes(dbPath)}}));
    mnuImportDatabase_Click();
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(QFileInfo::exists(env.path("2032.mdb")));
}

// A restore onto a full disk says the disk is full and to free space, in the
// farmer's language, not that the archive could not be read: also a disk
// filled to its last block (less than 4 KiB free), where the first thing that
// cannot be written is the mark of the folder it unpacks into. Nothing is
// left of it, the open season stays open, and once space is free the same
// restore goes through. A restore over the season (Overwrite) that finds the
// disk full says so too, and leaves the season as it was.
TEST_F(CommandsTest, ARestoreOntoAFullDiskSaysToFreeSpace) {
    saveAnswer = env.path("Other/2030.tvb");
    ASSERT_TRUE(mnuExportDatabase_Click());
    TakeShownMessages();
    const QString folder = env.path("small");
    ASSERT_TRUE(QDir().mkpath(folder));
    SmallDisk disk(folder, 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why().toStdString();
    qputenv("TILMARVEX_HOME", QFile::encodeName(folder));
    ASSERT_TRUE(EnsureProgramFolders());
    SetCurrentLanguage(kLangFrench);

    const QString target = folder + "/2030.mdb";
    openAnswer = saveAnswer;
    // Refused whole, before anything of the user's is touched.
    const auto expectRefused = [&](const QByteArray& season) {
        const int closedBefore = closed;
        mnuImportDatabase_Click();
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(shown[0].text.toStdString(),
                  (LoadText(1818) + "\n" + LoadText(1909).arg(target)).toStdString());
        EXPECT_EQ(closed, closedBefore);
        EXPECT_FALSE(conflictShown);
        EXPECT_TRUE(IsDatabaseConnectionOpen());
        EXPECT_EQ(FileBytes(target), season);
        const QStringList expected = season.isNull() ? QStringList() : QStringList{"2030.mdb"};
        EXPECT_EQ(FilesBelow(folder).filter("2030"), expected)
            << FilesBelow(folder).join(' ').toStdString();
        EXPECT_TRUE(QDir(folder).entryList({"Extracted-*"}, QDir::Dirs).isEmpty());
    };
    for (const int kib : {16, 3, 2, 1, 0}) {
        SCOPED_TRACE(QStringLiteral("a new season file, %1 KiB free").arg(kib).toStdString());
        ASSERT_TRUE(disk.fill(kib * 1024));
        expectRefused(QByteArray());
        disk.freeSpace();
    }

    mnuImportDatabase_Click();
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "The backup file has been successfully imported!");
    EXPECT_EQ(madeCurrent, QStringList{target});

    // Over the season now there, on a disk full to its last block: refused
    // before the conflict dialog.
    const QByteArray season = FileBytes(target);
    for (const int kib : {3, 2, 1, 0}) {
        SCOPED_TRACE(QStringLiteral("over the season, %1 KiB free").arg(kib).toStdString());
        ASSERT_TRUE(disk.fill(kib * 1024));
        expectRefused(season);
        disk.freeSpace();
    }

    // Overwrite with room for the unpacked backup but not for its copy over
    // the season.
    CurrentExchangeHost().showConflict = [](frmDatabaseConflict& d) { d.cmdOverwrite_Click(); };
    ASSERT_TRUE(disk.fill(season.size() + 16 * 1024));
    mnuImportDatabase_Click();
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text.toStdString(), LoadText(1909).arg(target).toStdString());
    EXPECT_EQ(FileBytes(target), season);
    EXPECT_EQ(FilesBelow(folder).filter("2030"), QStringList{"2030.mdb"});
    CloseDatabaseConnection();
    disk.freeSpace();
    qputenv("TILMARVEX_HOME", QFile::encodeName(env.home()));
}

// A backup on a full disk says the disk is full and to free space, in the
// farmer's language, and names a place he knows: the program folder, where
// the copy of the season is made (room for the work folder's mark but not
// for the copy), or the backup he chose, on a disk of its own that is full.
// Nothing of ours is left in either place, and once space is free the same
// backup goes through.
TEST_F(CommandsTest, ABackupOnAFullDiskSaysToFreeSpaceWhereTheFarmerKnows) {
    const QString folder = env.path("small");
    const QString chosen = env.config() + "/chosen";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(chosen));
    SmallDisk programDisk(folder, 1024 * 1024);
    if (!programDisk.isMounted())
        GTEST_SKIP() << "a small disk cannot be mounted here: " << programDisk.why().toStdString();
    SmallDisk chosenDisk(chosen, 1024 * 1024);
    ASSERT_TRUE(chosenDisk.isMounted());
    qputenv("TILMARVEX_HOME", QFile::encodeName(folder));
    ASSERT_TRUE(EnsureProgramFolders());
    SetCurrentLanguage(kLangFrench);
    const QString record = env.config() + "/Tilmarvex/temporary-files.txt";

    saveAnswer = chosen + "/2023.tvb";
    struct Case {
        const char* name;
        SmallDisk* full;
        int kib;          // left free
        QString shownAs;  // named in the box
    };
    const Case cases[] = {
        {"program folder, room for the mark", &programDisk, 4, folder},
        {"program folder, 8 KiB free", &programDisk, 8, folder},
        {"program folder, 32 KiB free", &programDisk, 32, folder},
        {"the chosen folder, 0 KiB free", &chosenDisk, 0, saveAnswer},
        {"the chosen folder, 2 KiB free", &chosenDisk, 2, saveAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.full->fill(c.kib * 1024));
        EXPECT_FALSE(mnuExportDatabase_Click());
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(shown[0].text.toStdString(),
                  (LoadText(1817) + "\n" + LoadText(1909).arg(c.shownAs)).toStdString());
        EXPECT_EQ(FilesBelow(chosen).filter(".tilmarvex-").join(' ').toStdString(), "");
        EXPECT_FALSE(QFileInfo::exists(saveAnswer));
        EXPECT_TRUE(QDir(folder).entryList({"Backup-*"}, QDir::Dirs).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(record));
        EXPECT_TRUE(IsDatabaseConnectionOpen());
        c.full->freeSpace();
    }
    EXPECT_TRUE(mnuExportDatabase_Click());
    EXPECT_EQ(ZipNames(saveAnswer), QStringList{"2023.mdb"});
    TakeShownMessages();
    SetCurrentLanguage(kLangEnglish);
    qputenv("TILMARVEX_HOME", QFile::encodeName(env.home()));
}

// Sync and Update on a disk with room for the restored backup but not for
// the merge's private copy of it: the box says the disk is full and to free
// space, naming the season file, never a work file the farmer never sees;
// the season is as it was and no work folder is left.
TEST_F(CommandsTest, AMergeOnAFullDiskNamesTheSeasonFile) {
    saveAnswer = env.path("Other/2030.tvb");
    ASSERT_TRUE(mnuExportDatabase_Click());
    TakeShownMessages();
    const QString folder = env.path("small");
    ASSERT_TRUE(QDir().mkpath(folder));
    SmallDisk disk(folder, 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why().toStdString();
    qputenv("TILMARVEX_HOME", QFile::encodeName(folder));
    ASSERT_TRUE(EnsureProgramFolders());
    const QString target = folder + "/2030.mdb";
    openAnswer = saveAnswer;
    mnuImportDatabase_Click();
    TakeShownMessages();
    ASSERT_TRUE(QFileInfo::exists(target));
    CloseDatabaseConnection();
    const QByteArray season = FileBytes(target);
    SetCurrentLanguage(kLangFrench);

    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "Update" : "Sync");
        CurrentExchangeHost().showConflict = [update](frmDatabaseConflict& d) {
            if (update)
                d.cmdUpdate_Click();
            else
                d.cmdSync_Click();
        };
        ASSERT_TRUE(disk.fill(season.size() + 16 * 1024));
        mnuImportDatabase_Click();
        CloseDatabaseConnection();
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
        const QString prefix = update ? "There was an error when trying to update databases! "
                                      : "There was an error when trying to synchronise databases! ";
        EXPECT_EQ(shown[0].text.toStdString(), (prefix + LoadText(1909).arg(target)).toStdString());
        EXPECT_EQ(FileBytes(target), season);
        EXPECT_TRUE(QDir(folder).entryList({"Merge-*", "Extracted-*"}, QDir::Dirs).isEmpty());
        disk.freeSpace();
    }
    SetCurrentLanguage(kLangEnglish);
    qputenv("TILMARVEX_HOME", QFile::encodeName(env.home()));
}

// Overwrite answered after the season file was moved out of the folder while
// the conflict dialog was up: the files left beside its name (another
// program's log and index, the moved file's journal) are kept aside and named
// in the Overwrite's own box, at once; a later restore names nothing.
TEST_F(CommandsTest, OverwriteWithTheSeasonFileGoneNamesWhatItSetAside) {
    saveAnswer = env.path("Other/2023.tvb");
    ASSERT_TRUE(mnuExportDatabase_Click());
    TakeShownMessages();
    openAnswer = saveAnswer;
    const QString moved = env.path("Other/2023-moved.mdb");
    const QStringList beside = {dbPath + "-journal", dbPath + "-wal", dbPath + "-shm"};
    CurrentExchangeHost().showConflict = [&](frmDatabaseConflict& d) {
        ASSERT_TRUE(QFile::rename(dbPath, moved));
        for (const QString& file : beside) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QFileInfo(file).fileName().toUtf8());
        }
        d.cmdOverwrite_Click();
    };
    mnuImportDatabase_Click();
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, "Overwrite Complete!");
    EXPECT_EQ(shown[1].icon, MessageIcon::Warning);
    const QStringList kept =
        QDir(env.home()).entryList({"2023.mdb-*"}, QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(kept.size(), 3) << kept.join(' ').toStdString();
    for (const QString& name : kept) {
        EXPECT_TRUE(shown[1].text.contains("\n    " + name)) << shown[1].text.toStdString();
        EXPECT_TRUE(name.contains(".left-by-another-program-") ||
                    name.contains(".of-a-moved-season-file-"))
            << name.toStdString();
    }
    EXPECT_TRUE(shown[1].text.contains(LoadText(2412)));
    EXPECT_TRUE(shown[1].text.contains(LoadText(2413)));
    EXPECT_EQ(madeCurrent, QStringList{dbPath});

    // Nothing of it waits for another box.
    openAnswer = env.path("Other/2031.tvb");
    ASSERT_TRUE(QFile::copy(saveAnswer, openAnswer));
    mnuImportDatabase_Click();
    shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "The backup file has been successfully imported!");
}

TEST_F(CommandsTest, MailCarriesTheMessageAndTheArchive) {
    setAgronomists("agro@example.org", "boss@example.org");
    {
        // Reading the inbox leaves nothing open that would stop the mail.
        SaveSetting(SettingsRoot::Product, "Settings", "Maildir", env.path("Maildir"));
        frmMailImport inbox;
        inbox.cmdPopulateMail_Click();
    }
    mnuExportMailBackup_Click();
    ASSERT_EQ(calls.size(), 1u);
    const QString archive = BackupFolder() + "/2023.tvb";
    EXPECT_EQ(calls[0].program, "xdg-email");
    EXPECT_EQ(calls[0].arguments,
              (QStringList{"--utf8", "--cc", "boss@example.org", "--subject", "Database Backup",
                           "--body", "body", "--attach", archive, "agro@example.org"}));
    EXPECT_EQ(ZipNames(archive), QStringList{"2023.mdb"});
    EXPECT_EQ(panel, (QList<bool>{true, false}));
    EXPECT_TRUE(InteractiveBackupFlag);
    EXPECT_TRUE(TakeShownMessages().isEmpty());  // no export success message in mail mode

    // The copy recipient only when it differs; sending twice works.
    setAgronomists("agro@example.org", "agro@example.org");
    mnuExportMailBackup_Click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].arguments.contains("--cc"));

    // Lists separated by ";" or ",": each copy recipient gets its own --cc
    // (none for an address already among the recipients), the recipients
    // come last, one argument each.
    setAgronomists("agro@example.org; second@example.org",
                   "boss@example.org, agro@example.org;; third@example.org ,");
    mnuExportMailBackup_Click();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].arguments,
              (QStringList{"--utf8", "--cc", "boss@example.org", "--cc", "third@example.org",
                           "--subject", "Database Backup", "--body", "body", "--attach", archive,
                           "agro@example.org", "second@example.org"}));
    EXPECT_TRUE(TakeShownMessages().isEmpty());

    // Cancelled message: the archive is written, nothing is sent.
    mailBody.clear();
    mnuExportMailBackup_Click();
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(CommandsTest, MailRefusalsAndFailures) {
    struct Case {
        const char* to;
        const char* cc;
        const char* message;
    };
    const Case cases[] = {
        {"  ", "boss@example.org", "Email cannot be sent as no Agronomist has been defined!"},
        {"agro@example.org", "", "Email cannot be sent as no AgronomistCC has been defined!"},
        {"-oProxyCommand=x@example.org", "boss@example.org", "is not a plain mail address"},
        {"agro@example.org", "a@b.org; c d@e.org", "\"c d@e.org\" is not a plain mail address"},
        {"agro@example.org", " ; , ", "is not a plain mail address"},
        {"agro@example.org?bcc=x@y.org", "boss@example.org", "is not a plain mail address"},
        {"\"Agro\" <agro@example.org>", "boss@example.org", "is not a plain mail address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        setAgronomists(c.to, c.cc);
        mnuExportMailBackup_Click();
        const auto shown = TakeShownMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.contains(c.message)) << shown[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(BackupFolder() + "/2023.tvb"));
        EXPECT_TRUE(calls.empty());
    }

    setAgronomists("agro@example.org", "boss@example.org");
    launcherFailure = "no mail program";
    mnuExportMailBackup_Click();
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(shown[0].text.contains("no mail program"));
    EXPECT_EQ(panel, (QList<bool>{true, false}));

    // The real launcher: a program that fails, and one that is missing.
    SetProgramLauncher(nullptr);
    for (const char* program : {"/bin/false", "/nonexistent/xdg-email"}) {
        SCOPED_TRACE(program);
        SaveSetting(SettingsRoot::Product, "Settings", "MailProgram", program);
        mnuExportMailBackup_Click();
        const auto failed = TakeShownMessages();
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed[0].text.contains(QLatin1String(program)));
    }
}

TEST(MailText, BodyLayoutAndEmptyText) {
    TestEnv env;
    TakeShownMessages();
    frmMailText dialog;
    dialog.show();
    dialog.MailOKButton_Click();
    EXPECT_TRUE(dialog.isVisible());
    auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, "No Text");
    EXPECT_TRUE(dialog.body().isEmpty());

    dialog.MailText->setPlainText("Hello\nthere");
    dialog.txtMailFrom->setText("Ann Smith");
    dialog.MailOKButton_Click();
    EXPECT_FALSE(dialog.isVisible());
    const QString expected =
        "Hello\r\nthere\r\n\r\n" + QString(64, '_') +
        "\r\n"
        "In order to import the attached backup, follow these easy steps.\r\n"
        "1) Save the attachment to any folder on your computer. (E.g. My Documents)\r\n"
        "2) Keep the same filename since this will indicate the default season you're working "
        "in.\r\n"
        "3) Open Tilmarvex and go to File > Database > Import Backup.\r\n"
        "4) Browse to the file that you've saved and open it.\r\n"
        "\r\n\r\nFrom: Ann Smith";
    EXPECT_EQ(dialog.body(), expected);
}

}  // namespace
