// The inbox reader and the mail import window over a fixture Maildir.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include "exchangefixture.h"
#include "frmmailimport.h"
#include "maildir.h"
#include "usersettings.h"

using namespace tilm;
using namespace tilmtest;

namespace {

// Closes the file after writing and only then sets the time, so the buffered write is flushed
// first and cannot bump the modification time afterwards.
void writeMessage(const QString& path, const QByteArray& text, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Both sender and subject use encoded words. The attachment carries a plain name parameter and an
// encoded filename* parameter, and the test expects the filename* value to win.
const QByteArray kBackupMail =
    "From: =?UTF-8?Q?Jos=C3=A9_Agr=C3=B3nomo?= <jose@example.org>\r\n"
    "Subject: =?utf-8?B?RGF0YWJhc2UgQmFja3Vw?= =?utf-8?B?IDIwMjM=?=\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n"
    "\r\n"
    "--XYZ\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Hello\r\n"
    "--XYZ\r\n"
    "Content-Type: application/octet-stream; name=\"2023.tvb\"\r\n"
    "Content-Disposition: attachment; filename*=utf-8''caf%C3%A9%202023.tvb\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "UEsDBA==\r\n"
    "--XYZ--\r\n";

TEST(InboxReader, DecodesHeadersAndFindsTheFirstAttachment) {
    // The two B-encoded subject words come out joined with no space between them.
    const InboxMessage m = ParseMessage(kBackupMail);
    EXPECT_EQ(m.from, QString::fromUtf8("José Agrónomo"));
    EXPECT_EQ(m.subject, "Database Backup 2023");
    EXPECT_EQ(m.attachment, QString::fromUtf8("café 2023.tvb"));

    struct Case {
        QByteArray from, expected;
    };
    // Sender forms: a quoted name containing a comma, a bare angle address that falls back to the
    // address itself, a parenthesised comment used as the name, and a Latin-1 Q-encoded name.
    const Case senders[] = {
        {"\"Smith, Ann\" <ann@example.org>", "Smith, Ann"},
        {"<ann@example.org>", "ann@example.org"},
        {"ann@example.org (Ann Smith)", "Ann Smith"},
        {"=?iso-8859-1?q?Fran=E7ois?= <f@example.org>", "François"},
    };
    for (const Case& c : senders)
        EXPECT_EQ(ParseMessage("From: " + c.from + "\r\n\r\n").from, QString::fromUtf8(c.expected));

    // LF-only line ends, and a folded Subject whose continuation is joined with a single space.
    const InboxMessage plain = ParseMessage(
        "From: a@b.org\nSubject: folded\n  subject\nContent-Type: text/plain\n\nno attachment\n");
    EXPECT_EQ(plain.subject, "folded subject");
    EXPECT_TRUE(plain.attachment.isEmpty());
}

class MailImportTest : public EnvTest {
  protected:
    // Builds the new, cur and tmp Maildir layout and stores its path in the Maildir setting, where
    // the window looks for it.
    void SetUp() override {
        maildir = env.path("Maildir");
        for (const char* sub : {"new", "cur", "tmp"})
            ASSERT_TRUE(QDir().mkpath(maildir + "/" + sub));
        SaveSetting(SettingsRoot::Product, "Settings", "Maildir", maildir);
    }
    QString maildir;
};

// The Seen flag S on 0.host keeps it out of the grid. The other two messages are unread, in new
// and in cur, so exactly two rows appear, with the earlier one (day1) first.
TEST_F(MailImportTest, GridListsUnreadMessagesAndMarksClicks) {
    const QDateTime day1(QDate(2024, 2, 1), QTime(9, 0)), day2(QDate(2024, 2, 2), QTime(9, 0));
    writeMessage(maildir + "/new/2.host", kBackupMail, day2);
    writeMessage(maildir + "/cur/1.host:2,", "From: Ann <a@b.org>\r\nSubject: first\r\n\r\nx",
                 day1);
    writeMessage(maildir + "/cur/0.host:2,S", "From: Old <o@b.org>\r\nSubject: seen\r\n\r\nx",
                 day1);

    frmMailImport window;
    window.show();
    // Before Update Mail runs, the grid is empty and Import Selection stays disabled.
    EXPECT_EQ(window.MailGrid->rowCount(), 0);
    EXPECT_FALSE(window.cmdImportSelect->isEnabled());

    window.cmdPopulateMail_Click();
    ASSERT_EQ(window.MailGrid->rowCount(), 2);
    EXPECT_EQ(window.MailGrid->item(0, 2)->text(), "Ann");
    EXPECT_EQ(window.MailGrid->item(0, 3)->text(), "first");
    EXPECT_EQ(window.MailGrid->item(1, 0)->text(), "1");
    EXPECT_EQ(window.MailGrid->item(1, 2)->text(), QString::fromUtf8("José Agrónomo"));
    // Column 4 holds the message date in the locale's short format. Column 5 holds just the
    // attachment's extension.
    EXPECT_EQ(window.MailGrid->item(1, 4)->text(),
              QLocale().toString(day2.date(), QLocale::ShortFormat));
    EXPECT_EQ(window.MailGrid->item(1, 5)->text(), ".tvb");
    EXPECT_TRUE(window.cmdImportSelect->isEnabled());

    // Clicking a row puts the mark in column 1, clears it on the other rows, and takes that row's
    // attachment name.
    window.MailGrid_Click(1);
    EXPECT_EQ(window.MailGrid->item(1, 1)->text(), "*");
    EXPECT_EQ(window.MailGrid->item(0, 1)->text(), "");
    EXPECT_EQ(window.MailAttachmentPath, QString::fromUtf8("café 2023.tvb"));

    // "Import Selection" does nothing; a second "Update Mail" works and
    // starts with fresh marks.
    window.cmdImportSelect->click();
    EXPECT_EQ(window.MailGrid->rowCount(), 2);
    window.cmdPopulateMail_Click();
    EXPECT_EQ(window.MailGrid->rowCount(), 2);
    EXPECT_EQ(window.MailGrid->item(1, 1)->text(), "");
}

TEST_F(MailImportTest, EmptyOrMissingInboxKeepsImportDisabled) {
    frmMailImport window;
    window.cmdPopulateMail_Click();
    EXPECT_EQ(window.MailGrid->rowCount(), 0);
    EXPECT_FALSE(window.cmdImportSelect->isEnabled());
    // With no rows, a click on row 0 must not fail.
    window.MailGrid_Click(0);  // nothing to mark
    // Points the setting at a folder that does not exist. Update Mail must still leave Import
    // Selection disabled.
    SaveSetting(SettingsRoot::Product, "Settings", "Maildir", env.path("none"));
    window.cmdPopulateMail_Click();
    EXPECT_FALSE(window.cmdImportSelect->isEnabled());
}

}  // namespace
