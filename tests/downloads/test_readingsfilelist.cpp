/*
 * Tests how the readings-file list is filled from the data folder and how its ticked items are
 * collected. FillReadingsFileList fills a QListWidget. TickAllItems and manual ticks set check
 * states. TickedBatchFiles and TickedProfileFiles then read the ticked items back, or raise a
 * titled message box when there are none.
 */
#include <gtest/gtest.h>

#include <QListWidget>

#include "importfixture.h"
#include "readingsfilelist.h"

using namespace tilm;

namespace {

class ReadingsFileListTest : public tilmtest::ImportTest {
  protected:
    // Returns each item's data under the given role, in list order, so the same list can be
    // checked by display text or by kReadingsFileRole.
    static QStringList texts(const QListWidget& list, int role = Qt::DisplayRole) {
        QStringList out;
        for (int i = 0; i < list.count(); ++i) out << list.item(i)->data(role).toString();
        return out;
    }
    // TakeShownMessages drains the boxes shown so far, so each call returns only the titles raised
    // since the previous call.
    static QStringList titles() {
        QStringList out;
        for (const UserMessage& m : TakeShownMessages()) out << m.title;
        return out;
    }
};

}  // namespace

TEST_F(ReadingsFileListTest, ListsUntickedFilesAndTakesTheTickedOnes) {
    for (const char* name : {"7.csv", "abc.CSV", "12.old.Csv", "99999999999.csv", "5.dat"})
        writeFile(QString::fromLatin1(name), "x");
    QListWidget list;
    // The extension matches without regard to case: "abc.CSV" and "12.old.Csv" are listed and
    // "5.dat" is not. An item shows the name up to its first dot, in text order, so "12" comes
    // before "7".
    FillReadingsFileList(&list, dataFolder(), QStringLiteral(".CSV"));
    EXPECT_EQ(texts(list), (QStringList{"12", "7", "99999999999", "abc"}));
    // With ProfileNamed only "12" and "7" remain; "abc" and "99999999999" are left out.
    FillReadingsFileList(&list, dataFolder(), QStringLiteral(".CSV"), ListedFiles::ProfileNamed);
    EXPECT_EQ(texts(list), (QStringList{"12", "7"}));
    EXPECT_EQ(texts(list, kReadingsFileRole), (QStringList{"12.old.Csv", "7.csv"}));
    EXPECT_TRUE(TickedItems(&list).isEmpty());

    // Nothing ticked: each kind of window says so in its own words.
    EXPECT_TRUE(TickedBatchFiles(&list, dataFolder()).isEmpty());
    EXPECT_EQ(titles(), QStringList{"No files are ticked for import!"});
    EXPECT_TRUE(TickedProfileFiles(&list).isEmpty());
    EXPECT_EQ(titles(), QStringList{"No profiles Selected!"});

    // Select all works only once a file is current.
    TickAllItems(&list, true);
    // No row was current, so the TickAllItems call above ticked nothing.
    EXPECT_TRUE(TickedItems(&list).isEmpty());
    list.setCurrentRow(0);
    // The filter refuses "7", so only "12" is ticked.
    TickAllItems(&list, true, [](const QListWidgetItem* item) { return item->text() != "7"; });
    // The path joins the data folder with the item's file name; the profile id comes from the
    // lambda, so "12" becomes "12!".
    const QList<BatchFile> files = TickedBatchFiles(
        &list, dataFolder(), [](const QListWidgetItem* item) { return item->text() + "!"; });
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, dataFolder() + QStringLiteral("/12.old.Csv"));
    EXPECT_EQ(files[0].profileId, QStringLiteral("12!"));
    // Item 1 is "7"; ticked files come back in list order, so it is at index 1.
    list.item(1)->setCheckState(Qt::Checked);
    const QList<DownloadedFile> ticked = TickedProfileFiles(&list);
    ASSERT_EQ(ticked.size(), 2);
    EXPECT_EQ(ticked[1].listText, QStringLiteral("7"));
    EXPECT_EQ(ticked[1].fileName, QStringLiteral("7.csv"));
    EXPECT_TRUE(titles().isEmpty());

    // A list with no items gets its own title, not the "nothing ticked" one.
    QListWidget empty;
    EXPECT_TRUE(TickedProfileFiles(&empty).isEmpty());
    EXPECT_EQ(titles(), QStringList{"No available profile files!"});
}
