// The report's farm map: profile icons placed from their stored rows,
// dragged with the right button, reused when ticked, and the backdrop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmreport.h"
#include "messages.h"
#include "moddb.h"
#include "profileicon.h"
#include "reportfixture.h"
#include "reportmap.h"
#include "testenv.h"
#include "twips.h"
#include "usersettings.h"

using namespace tilm;
using namespace reporttest;

// DraggedIconPlace adds the pointer's position inside the icon to the icon's place and takes off
// the 100 twips at which the icon is held. In the first case that gives 120 + 150 - 100 = 170 and
// 240 + 150 - 100 = 290. A place is refused whole unless 0 < left < width - 100 and 0 < top <
// height - 100. With this 8895 x 7575 frame the limits are 8795 and 7475, and the edges themselves
// are refused.
TEST(FarmMapNumbers, DragsStayStrictlyInsideTheFrame) {
    const QSize frame(8895, 7575);
    const struct {
        QPoint icon, pointer;
        std::optional<QPoint> place;
    } cases[] = {
        {{120, 240}, {150, 150}, QPoint(170, 290)},
        {{120, 240}, {-20, 150}, std::nullopt},    // left exactly 0
        {{120, 240}, {-19, 150}, QPoint(1, 290)},  // one twip inside
        {{8700, 240}, {195, 150}, std::nullopt},   // left exactly 8795
        {{8700, 240}, {194, 150}, QPoint(8794, 290)},
        {{120, 240}, {150, -140}, std::nullopt},  // top exactly 0
        {{120, 7400}, {150, 175}, std::nullopt},  // top exactly 7475
        {{120, 7400}, {150, 174}, QPoint(170, 7474)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DraggedIconPlace(c.icon, c.pointer, frame), c.place)
            << c.icon.x() << "," << c.icon.y() << " " << c.pointer.x() << "," << c.pointer.y();
}

// Stored places are "left,top" in twips, and spaces around the numbers are accepted. A text
// without the comma gives no place. IconTagProfile returns the number whether given a bare profile
// number or a "Block - number" text.
TEST(FarmMapNumbers, StoredPlacesAndTags) {
    EXPECT_EQ(ParseIconPlace("255,3015"), QPoint(255, 3015));
    EXPECT_EQ(ParseIconPlace(" 10 , 20 "), QPoint(10, 20));
    EXPECT_EQ(ParseIconPlace("255"), std::nullopt);
    EXPECT_EQ(IconPlaceText({255, 3015}), "255,3015");
    EXPECT_EQ(IconTagProfile("12"), 12);
    EXPECT_EQ(IconTagProfile("North - 12"), 12);
}

namespace {

const QString kWithdrawal = QStringLiteral(
    "Adjusting these checkmarks will reset the position of the dots on the map to zero");

// Two blocks and three profiles, each with one reading, give every test a known category per
// profile. Profile 4 sits on block 2 and the others on block 1.
class FarmMapTest : public ReportFileTest {
  protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        SqliteDb& db = DbConnection();
        Transaction setup(db);
        addBlock(db, 1, QStringLiteral("North"), 5, 1);
        addBlock(db, 2, QStringLiteral("Alpha"), 5, 1);
        // Profile 3: Sum 40 % (Correct), Root 60 % (Refill); 12: Sum 10 % (Full).
        add(3, 1, 60, 50);
        add(12, 1, 90, 0);
        add(4, 2, 60, 0);
        setup.commit();
    }
    // Every profile gets the same hardware and upper raw value. Only the reading value and the
    // root lower raw value differ, and these two pick its category.
    void add(qint64 id, qint64 block, double value, double rootLraw) {
        ProfileSetup p;
        p.id = id;
        p.hardware = 30;
        p.uraw = 100;
        p.rootLraw = rootLraw;
        addProfile(DbConnection(), p, block);
        addReading(DbConnection(), id, {"2024-10-14", "10:00:00", {value}});
    }
    // The window is shown so that icons have real geometry and visibility. Messages raised while
    // opening are taken here, so each test counts only those its own steps show.
    frmReport* open() {
        frmReport* w = openReport();
        w->resize(900, 700);
        w->show();
        w->SSTab1->setCurrentIndex(frmReport::kTabMap);
        QApplication::processEvents();
        TakeShownMessages();
        return w;
    }
    void close() { closeReport(); }
    // Rows carry their profile number under Qt::UserRole, and null comes back for an unlisted
    // profile. tick dereferences the result, so it needs a listed id.
    static QListWidgetItem* item(frmReport* w, qint64 id) {
        for (int i = 0; i < w->lstProfile->count(); ++i)
            if (w->lstProfile->item(i)->data(Qt::UserRole).toLongLong() == id)
                return w->lstProfile->item(i);
        return nullptr;
    }
    // Setting the check state is how these tests tick a profile. The tests below show the form
    // creating, hiding and reusing icons in answer.
    static void tick(frmReport* w, qint64 id, bool on) {
        item(w, id)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static QPoint place(const ProfileIcon* icon) { return {icon->leftTwips(), icon->topTwips()}; }
    static QImage picture(const QString& category) {
        return QPixmap(QStringLiteral(":/images/%1.png").arg(category)).toImage();
    }
    QString stored(qint64 id) {
        return ReadSettingsRow(DbConnection(), RepImageKey(id), QStringLiteral("<none>"));
    }
    // The pointer at a place inside the icon given in pixels.
    static void press(ProfileIcon* icon, Qt::MouseButton button, QPoint at) {
        QTest::mousePress(icon, button, {}, at);
    }
};

}  // namespace

// Profile 12 has a stored place, so its icon exists and shows as soon as the window opens. Profile
// 3 has none and gets the default 120,240 once ticked.
TEST_F(FarmMapTest, IconsStandAtTheirStoredPlacesOrTheDefault) {
    ReplaceSettingsRow(DbConnection(), RepImageKey(12), QStringLiteral("255,3015"));
    frmReport* w = open();
    ProfileIcon* i12 = w->IconOfProfile(12);
    ASSERT_NE(i12, nullptr);
    EXPECT_EQ(place(i12), QPoint(255, 3015));
    EXPECT_EQ(i12->pos(), QPoint(Twips(255, i12), Twips(3015, i12, true)));
    EXPECT_EQ(i12->toolTip(), QStringLiteral("North - 12"));
    EXPECT_EQ(i12->pixmap().toImage(), picture("Full"));
    EXPECT_TRUE(i12->isVisible());

    tick(w, 3, true);
    ProfileIcon* i3 = w->IconOfProfile(3);
    ASSERT_NE(i3, nullptr);
    EXPECT_EQ(place(i3), QPoint(120, 240));
    EXPECT_EQ(i3->pixmap().toImage(), picture("Correct"));
    EXPECT_EQ(w->LoadedIconCount, 2);

    // Root values re-picture the icons; nothing moves.
    w->optReport[1]->click();
    EXPECT_EQ(i3->pixmap().toImage(), picture("Refill"));
    EXPECT_EQ(place(i3), QPoint(120, 240));
    // The close writes the place of every ticked profile, including 3's default. It leaves 12's
    // row as it was and writes nothing for 4.
    close();
    EXPECT_EQ(stored(3), QStringLiteral("120,240"));
    EXPECT_EQ(stored(12), QStringLiteral("255,3015"));
    EXPECT_EQ(stored(4), QStringLiteral("<none>"));
}

// A drag is armed only by a right-button press and disarmed by the release. In between, each move
// follows the rule checked in DragsStayStrictlyInsideTheFrame.
TEST_F(FarmMapTest, RightButtonDragsWithinTheFrameAndLeftButtonDoesNot) {
    frmReport* w = open();
    tick(w, 3, true);
    ProfileIcon* icon = w->IconOfProfile(3);
    ASSERT_TRUE(icon->isVisible());
    const int px15 = ToTwips(1, icon);  // twips per pixel

    // Left press, then moving with the right button held: no drag.
    press(icon, Qt::LeftButton, {5, 5});
    // This move reports the right button held although only the left was pressed. So holding the
    // button alone starts no drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), icon->mapToGlobal(QPointF(12, 12)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &move);
    EXPECT_EQ(place(icon), QPoint(120, 240));
    QTest::mouseRelease(icon, Qt::LeftButton, {}, {5, 5});

    // Right press arms; the point 100 twips inside follows the pointer.
    press(icon, Qt::RightButton, {5, 5});
    EXPECT_TRUE(w->IconDragArmed);
    QTest::mouseMove(icon, {12, 12});
    // At 96 dpi px15 is 1440 / 96 = 15, so the pointer at 12 px lies 180 twips into the icon. The
    // place becomes 120 + 180 - 100 = 200 and 240 + 180 - 100 = 320.
    EXPECT_EQ(place(icon), QPoint(120 + 12 * px15 - 100, 240 + 12 * px15 - 100));
    // Towards the top-left corner until the next step would leave the frame.
    for (int i = 0; i < 40; ++i) QTest::mouseMove(icon, {1, 1});
    // The left edge stops it first; the refused step moves neither way.
    EXPECT_GT(icon->leftTwips(), 0);
    // At 96 dpi each step to (1,1) moves both ways by 15 - 100 = -85. Left goes 200, 115, 30 while
    // top goes 320, 235, 150. The next step would give left -55, so the whole step is refused and
    // top stays at 150.
    EXPECT_LE(icon->leftTwips(), 100);
    EXPECT_GT(icon->topTwips(), 100);
    QTest::mouseRelease(icon, Qt::RightButton, {}, {1, 1});
    EXPECT_FALSE(w->IconDragArmed);
    // Disarmed: moving with the right button held does nothing.
    const QPoint before = place(icon);
    QApplication::sendEvent(icon, &move);
    EXPECT_EQ(place(icon), before);

    // At the right and bottom edges the icon stays inside the frame less 100.
    const int frameW = ToTwips(w->frmPic->width(), w->frmPic);
    const int frameH = ToTwips(w->frmPic->height(), w->frmPic, true);
    icon->moveTwips(frameW - 300, frameH - 300);
    press(icon, Qt::RightButton, {5, 5});
    // At 96 dpi a step to (15,16) moves 225 - 100 = 125 across and 240 - 100 = 140 down. From
    // width - 300 and height - 300 the first step reaches width - 175 and height - 160. The next,
    // to width - 50 and height - 20, is refused.
    for (int i = 0; i < 40; ++i) QTest::mouseMove(icon, {15, 16});
    EXPECT_LT(icon->leftTwips(), frameW - 100);
    EXPECT_LT(icon->topTwips(), frameH - 100);
    EXPECT_GE(icon->leftTwips(), frameW - 100 - 15 * px15);
    QTest::mouseRelease(icon, Qt::RightButton, {}, {15, 16});
    const QPoint dragged = place(icon);
    close();
    EXPECT_EQ(stored(3), IconPlaceText(dragged));
}

// A hidden icon goes to the next ticked profile together with its last place. A profile whose own
// icon is hidden gets that icon back, and otherwise a new icon is loaded.
TEST_F(FarmMapTest, TickingReusesHiddenIconsAndUntickedProfilesForgetTheirPlaces) {
    ReplaceSettingsRow(DbConnection(), RepImageKey(4), QStringLiteral("255,3015"));
    frmReport* w = open();
    ProfileIcon* a = w->IconOfProfile(4);  // A: 4, stored
    ASSERT_NE(a, nullptr);
    tick(w, 12, true);  // B
    ProfileIcon* b = w->IconOfProfile(12);
    ASSERT_NE(b, a);
    // Clear A, tick C (3): C takes A's hidden icon and its last place.
    tick(w, 4, false);
    EXPECT_TRUE(a->isHidden());
    tick(w, 3, true);
    EXPECT_EQ(w->IconOfProfile(3), a);
    EXPECT_EQ(place(a), QPoint(255, 3015));
    EXPECT_EQ(w->LoadedIconCount, 2);
    // A again: a new icon, and no profile shows two.
    tick(w, 4, true);
    EXPECT_EQ(w->LoadedIconCount, 3);
    ProfileIcon* a2 = w->IconOfProfile(4);
    EXPECT_EQ(place(a2), QPoint(255, 3015));  // still stored until the close

    // Clear B and C, then tick C: C's own icon comes back, not the last
    // hidden one (B's).
    tick(w, 12, false);
    tick(w, 3, false);
    tick(w, 3, true);
    // Both a and b are hidden before this tick, and C gets a, the icon it held last.
    EXPECT_EQ(w->IconOfProfile(3), a);
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(w->LoadedIconCount, 3);
    for (qint64 id : {3, 4}) {
        int shown = 0;
        // ImgIcon is counted from 1 up to LoadedIconCount, and each icon's tag holds the profile
        // number it shows.
        for (int i = 1; i <= w->LoadedIconCount; ++i)
            if (w->ImgIcon[i]->tag().toLongLong() == id && !w->ImgIcon[i]->isHidden()) ++shown;
        EXPECT_EQ(shown, 1) << id;
    }

    a2->moveTwips(400, 500);
    // The moved place of A's second icon is dropped. At the close, the row of an unticked profile
    // is removed rather than written.
    tick(w, 4, false);
    close();
    EXPECT_EQ(stored(4), QStringLiteral("<none>"));  // unticked: forgotten
    EXPECT_EQ(stored(12), QStringLiteral("<none>"));
    EXPECT_EQ(stored(3), QStringLiteral("255,3015"));
}

// The first click changes the box, but with no list row current it creates no icons and writes no
// setting. Once row 1 is current, the next click clears the box and stores "0". The third ticks
// every profile and stores "1".
TEST_F(FarmMapTest, MarkAllWaitsForAPickedItem) {
    frmReport* w = open();
    w->chkMarkAllDots->click();
    EXPECT_EQ(w->LoadedIconCount, 0);
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, "Settings", "MarkAllDots", "<none>"), "<none>");
    w->lstProfile->setCurrentRow(1);
    w->chkMarkAllDots->click();  // now clear: nothing ticked, stored "0"
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, "Settings", "MarkAllDots"), "0");
    w->chkMarkAllDots->click();
    EXPECT_EQ(w->LoadedIconCount, 3);
    for (qint64 id : {3, 4, 12}) EXPECT_FALSE(w->IconOfProfile(id)->isHidden()) << id;
    EXPECT_EQ(GetSetting(SettingsRoot::AppTitle, "Settings", "MarkAllDots"), "1");
}

TEST_F(FarmMapTest, DoubleClickOpensTheBlocksGraphWhenThereIsRoom) {
    frmReport* w = open();
    std::vector<qint64> opened;
    SetReportGraphOpener([&](qint64 block) { opened.push_back(block); });
    tick(w, 4, true);
    ProfileIcon* icon = w->IconOfProfile(4);
    // The main window's client area decides: more than 2500 x 1000 twips.
    QMdiArea area;
    area.setFrameShape(QFrame::NoFrame);
    // At 96 dpi an 800 x 600 viewport is 12000 x 9000 twips, above the 2500 x 1000 needed. So the
    // double click opens block 2, the block profile 4 sits on.
    area.resize(800, 600);
    area.show();
    SetFormRegistryArea(&area);
    QTest::mouseDClick(icon, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(opened, std::vector<qint64>{2});
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    // 2490 twips at the area's dpi makes a viewport just under 2500 twips wide. The assertion
    // guards against rounding pushing it back over.
    area.resize(2490 * area.logicalDpiX() / 1440, 600);
    ASSERT_LE(ToTwips(area.viewport()->width(), &area), 2500);
    QTest::mouseDClick(icon, Qt::LeftButton, {}, {5, 5});
    SetFormRegistryArea(nullptr);
    EXPECT_EQ(opened.size(), 1u);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("Area to small for displaying graphs"));
}

// An empty chooser result counts as cancelled. A file that does not load as a picture is refused
// with one message. A picture is copied to Images/ReportBackdrop.jpg and shown at its own size,
// and choosing that stored file itself again raises no message.
TEST_F(FarmMapTest, BrowseCopiesTheChosenPictureOverTheStoredOne) {
    frmReport* w = open();
    const QString stored = env.path(QStringLiteral("Images/ReportBackdrop.jpg"));
    QString chosen;
    SetReportPictureChooser([&](QWidget*) { return chosen; });

    w->cmdBrowseMap->click();  // cancelled
    EXPECT_FALSE(QFile::exists(stored));

    chosen = env.path(QStringLiteral("not-a-picture.jpg"));
    QFile bad(chosen);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("text");
    bad.close();
    w->cmdBrowseMap->click();
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_EQ(TakeShownMessages().size(), 1);

    chosen = env.path(QStringLiteral("farm.jpg"));
    QImage farm(60, 40, QImage::Format_RGB32);
    farm.fill(Qt::darkGreen);
    ASSERT_TRUE(farm.save(chosen, "JPG"));
    w->cmdBrowseMap->click();
    EXPECT_TRUE(QFile::exists(stored));
    EXPECT_EQ(w->imgFarm->pixmap().size(), QSize(60, 40));

    // The stored file itself.
    chosen = stored;
    w->cmdBrowseMap->click();
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    EXPECT_EQ(QImage(stored).size(), QSize(60, 40));
    close();
    w = open();
    EXPECT_EQ(w->imgFarm->pixmap().size(), QSize(60, 40));
}
