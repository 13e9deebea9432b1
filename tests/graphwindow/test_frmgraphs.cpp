// The graph window on fixture blocks: set-up, stored view state per block,
// refill values, hidden lines, and pictures of the Sum and Single tabs.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "../graphs/graphfixture.h"
#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmgraphs.h"
#include "graphstyle.h"
#include "graphviewsettings.h"
#include "inputboxanswers.h"
#include "messages.h"
#include "moddb.h"
#include "modgen.h"
#include "testenv.h"
#include "usersettings.h"

using namespace tilm;
using namespace tilmtest;

// Days and moments read as text in a failure.
void PrintTo(const QDate& d, std::ostream* os) {
    *os << d.toString(Qt::ISODate).toStdString();
}
void PrintTo(const QDateTime& m, std::ostream* os) {
    *os << m.toString(Qt::ISODate).toStdString();
}

namespace {

const QDate kToday(2024, 3, 10);

// The seed looks the season upgrade writes.
void SeedColours() {
    const std::pair<const char*, int> colours[] = {
        {"Profile1Col", 0xFF8000}, {"Profile2Col", 0xFF},  {"Profile3Col", 0x8000},
        {"Rain", 0xFF0000},        {"Irrigation", 0x8000}, {"Rain Gauge", 0},
        {"AirPlant", 0xFF0000},    {"10cm", 0xFF0000},     {"20cm", 0xFF8000},
        {"30cm", 0xFFFF00},        {"40cm", 0xFF},         {"50cm", 0xFF00FF},
        {"60cm", 0xFF80FF}};
    for (const auto& [key, value] : colours)
        SaveSetting(SettingsRoot::Product, "Colours", key, QString::number(value));
    for (const char* key : {"Profile1Sty", "Profile2Sty", "Profile3Sty", "10cm-Sty", "20cm-Sty",
                            "30cm-Sty", "40cm-Sty", "50cm-Sty", "60cm-Sty", "AirPlant-Sty"})
        SaveSetting(SettingsRoot::Product, "Colours", key, "1");
    for (const char* key : {"Profile1Sym", "Profile2Sym", "10cm-Sym", "20cm-Sym", "30cm-Sym",
                            "40cm-Sym", "50cm-Sym", "60cm-Sym", "AirPlant-Sym"})
        SaveSetting(SettingsRoot::Product, "Colours", key, "3");
}

class GraphWindowTest : public EnvTest {
  protected:
    void SetUp() override {
        SetNowForTesting(QDateTime(kToday, QTime(12, 0)));
        SetDecimalSymbol(QLatin1Char('.'));
        DaysBack = 7;
        SetActiveDatabasePath(env.makeSeasonFile(QStringLiteral("2023.mdb")));
        OpenDatabaseConnection();
        SaveSetting(SettingsRoot::AppTitle, "Settings", "PCMetric", "1");
        SaveSetting(SettingsRoot::AppTitle, "Units", "DistUnit", "[mm]");
        SaveSetting(SettingsRoot::AppTitle, "Units", "TempUnit", "[C]");
        SeedColours();
    }
    void TearDown() override {
        UnloadAllChildWindows();
        for (frmGraphs* w : m_windows) delete w;
        CloseDatabaseConnection();
        TakeShownMessages();
    }
    SqliteDb& db() { return DbConnection(); }

    // Block b with profiles on a six-sensor probe, read hourly over the week
    // before today: moisture that drains and is refilled by irrigation.
    void FixtureBlock(qint64 b, int profiles) {
        Transaction tx(db());
        AddHardware(db(), 6, {10, 20, 30, 40, 50, 60});
        AddBlock(db(), b, QStringLiteral("Orchard %1").arg(b), 1, 1);
        for (int t = 0; t < profiles; ++t) {
            const qint64 id = b * 100 + 1 + t;
            AddProfile(db(), b, id, 6, 0, QStringLiteral("1"), 150 - 10 * t, 110 - 10 * t);
            int k = 0;
            for (QDate d = kToday.addDays(-8); d <= kToday; d = d.addDays(1))
                for (int h = 0; h < 24; ++h, ++k) {
                    const double phase = std::fmod(k, 72.0) / 72.0;  // refilled every 3 days
                    std::vector<double> depths;
                    for (int s = 0; s < 6; ++s)
                        depths.push_back(32 - 3 * t - 2.5 * s * phase - 6 * phase + s);
                    AddReading(db(), id, d, QTime(h, 0), depths, 0.55 + 0.1 * std::sin(k / 4.0),
                               (k % 30 == 0) ? 40 : 0);
                }
        }
        for (int i = 0; i < 7; ++i) {
            const QDate d = kToday.addDays(-i);
            AddPercep(db(), b, d, i % 3 == 1 ? QVariant(8.0 + i) : QVariant(),
                      i % 3 == 0 ? QVariant(15.0) : QVariant());
        }
        tx.commit();
    }

    frmGraphs* Open(qint64 b) {
        OpenGraph(b);
        auto* w = qobject_cast<frmGraphs*>(FindChildWindow(QStringLiteral("G%1").arg(b)));
        if (w && std::find(m_windows.begin(), m_windows.end(), w) == m_windows.end())
            m_windows.push_back(w);
        return w;
    }
    void Close(qint64 b) { UnloadChildWindow(QStringLiteral("G%1").arg(b)); }

    std::vector<frmGraphs*> m_windows;
};

// The share of pixels that differ clearly between two pictures.
double ChangedShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                60)
                ++changed;
        }
    return double(changed) / (a.width() * a.height());
}

void CompareWithReference(const QImage& shot, const QString& name) {
    const QString reference = QStringLiteral(TILMARVEX_TEST_DATA "/") + name;
    if (qEnvironmentVariableIsSet("TILM_WRITE_REFERENCE")) shot.save(reference);
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    expected = expected.convertToFormat(QImage::Format_RGB32);
    const double share = ChangedShare(shot.convertToFormat(QImage::Format_RGB32), expected);
    EXPECT_LT(share, 0.03) << name.toStdString() << " differs in " << share * 100 << "% of pixels";
}

}  // namespace

TEST_F(GraphWindowTest, SetupForBlockAndRegistryKey) {
    FixtureBlock(4, 2);
    frmGraphs* w = Open(4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tag(), QStringLiteral("G4"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Graphs: Orchard 4"));
    EXPECT_EQ(w->profcnt(), 1);
    EXPECT_EQ(w->state().BlockFirstReading, kToday.addDays(-8));
    EXPECT_EQ(w->state().BlockLastReading, kToday);
    EXPECT_EQ(w->state().ViewDays, 7);
    EXPECT_TRUE(w->optDaysBackSum[1]->isChecked());
    EXPECT_TRUE(w->optProfileSL[1]->isVisible() || !w->isVisible());
    EXPECT_FALSE(w->optProfileSL[2]->isEnabled());
    EXPECT_EQ(w->chkProfileSum[1]->text(), QStringLiteral("402"));
    EXPECT_EQ(w->txtAx[2]->text(), QStringLiteral("140"));
    EXPECT_EQ(w->GraphTab->count(), 5);
    // Opened on the Single tab (no LastGraph yet): only that chart is built.
    EXPECT_EQ(w->GraphTab->currentIndex(), 0);
    EXPECT_TRUE(w->state().SingleLoaded);
    EXPECT_FALSE(w->state().SumLoaded);
    EXPECT_EQ(w->SLGraph->seriesCount(), 6 + 4);
    EXPECT_EQ(w->SumGraph->seriesCount(), 0);
    EXPECT_EQ(w->lstDataLines->count(), 10);

    // Showing the Sum tab builds it once and remembers the tab.
    w->GraphTab->setCurrentIndex(1);
    EXPECT_TRUE(w->state().SumLoaded);
    EXPECT_EQ(w->SumGraph->seriesCount(), 15);
    EXPECT_EQ(LastGraphSetting(), 1);
    // Opening the same block again brings this window forward.
    EXPECT_EQ(Open(4), w);
    EXPECT_EQ(w->GraphTab->currentIndex(), 1);
}

TEST_F(GraphWindowTest, ViewStateIsStoredPerBlock) {
    FixtureBlock(1, 1);
    FixtureBlock(2, 1);
    SetDecimalSymbol(QLatin1Char(','));
    frmGraphs* w = Open(1);
    ASSERT_NE(w, nullptr);
    w->chkAutoSum->setChecked(false);
    w->txtMaxMinSumG[0]->setText(QStringLiteral("250,5"));
    w->txtMaxMinSumG[1]->setText(QStringLiteral("10"));
    w->txtMaxMinSLG[0]->setText(QStringLiteral("abc"));
    w->chkMarkerSLG->setChecked(false);
    EXPECT_FALSE(w->chkMarkerSum->isChecked());  // the Markers boxes agree
    w->txtAx[0]->setText(QStringLiteral("162,5"));
    Close(1);

    EXPECT_EQ(ReadSettingsRow(db(), "AutoSum_1"), QStringLiteral("0,250.5,10"));
    EXPECT_EQ(ReadSettingsRow(db(), "AutoSlg_1"), QStringLiteral("1,abc,0"));
    EXPECT_EQ(ReadSettingsRow(db(), "Markers_1"), QStringLiteral("0"));
    EXPECT_EQ(ReadSettingsRow(db(), "Legend_1"), QStringLiteral("1"));
    EXPECT_EQ(db().scalar("SELECT URAW FROM Profile WHERE Profile_ID = 101").toDouble(), 162.5);
    EXPECT_EQ(ReadSettingsRow(db(), "AutoSum_2", "none"), QStringLiteral("none"));

    frmGraphs* again = Open(1);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->chkAutoSum->isChecked());
    EXPECT_EQ(again->txtMaxMinSumG[0]->text(), QStringLiteral("250,5"));
    EXPECT_EQ(again->txtMaxMinSLG[0]->text(), QStringLiteral("abc"));
    EXPECT_TRUE(again->chkAutoSLG->isChecked());
    for (QCheckBox* c : {again->chkMarkerSLG, again->chkMarkerSum, again->chkMarkerTemp,
                         again->chkMarkerRoot, again->chkMarkerV})
        EXPECT_FALSE(c->isChecked());
    EXPECT_EQ(again->txtAx[0]->text(), QStringLiteral("162,5"));

    frmGraphs* other = Open(2);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->chkAutoSum->isChecked());
    EXPECT_TRUE(other->chkMarkerSLG->isChecked());
    SetDecimalSymbol(QLatin1Char('.'));
}

TEST_F(GraphWindowTest, RefillChangeRedrawsTheSumChart) {
    FixtureBlock(3, 2);
    SaveLastGraph(1);
    frmGraphs* w = Open(3);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->SumGraph->seriesCount(), 15);
    // Profile lines sit under the chart's 1..2 index: URaw of profile 0 is index 2.
    const auto before = w->SumGraph->axisRange(1);
    int paints = 0;
    QObject::connect(w->SumGraph, &QCustomPlot::afterReplot, [&paints] { ++paints; });
    w->txtAx[0]->setText(QStringLiteral("400"));
    EXPECT_EQ(paints, 1);  // the new line and the scale, painted once
    EXPECT_EQ(w->SumGraph->seriesCount(), 15);
    const auto after = w->SumGraph->axisRange(1);
    EXPECT_GT(after.second, before.second);  // the new URaw line is in the range
    // Auto Scale unticked fixes the axis at the Max-Y and Min-Y boxes.
    w->txtMaxMinSumG[0]->setText(QStringLiteral("120"));
    w->txtMaxMinSumG[1]->setText(QStringLiteral("20"));
    w->chkAutoSum->setChecked(false);
    EXPECT_EQ(w->SumGraph->axisRange(1), std::make_pair(20.0, 120.0));
}

TEST_F(GraphWindowTest, HiddenLinesAreKeptPerBlockAndCode) {
    FixtureBlock(1, 1);
    frmGraphs* w = Open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->lstDataLines->count(), 10);
    // The rain gauge is unticked without an active gauge.
    EXPECT_EQ(w->lstDataLines->item(9)->checkState(), Qt::Unchecked);
    w->lstDataLines->item(2)->setCheckState(Qt::Unchecked);  // 30 cm, code 3
    EXPECT_TRUE(w->SLGraph->seriesHidden(2));
    EXPECT_TRUE(ReadHiddenLine(QStringLiteral("SLDepth_"), 1, 3));
    EXPECT_FALSE(HasSetting(SettingsRoot::Product, "Settings", "SLDepth_13"));
    // Every line's flag was written when the list was filled.
    EXPECT_TRUE(HasHiddenLine(QStringLiteral("SLDepth_"), 1, 13));
}

TEST_F(GraphWindowTest, SingleTabWithoutReadingsTellsTheUser) {
    Transaction tx(db());
    AddHardware(db(), 6, {10, 20});
    AddBlock(db(), 9, QStringLiteral("Empty"));
    AddProfile(db(), 9, 901, 6);
    tx.commit();
    frmGraphs* w = Open(9);
    ASSERT_NE(w, nullptr);
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("No info found for this profile and specified dates!"));
    EXPECT_FALSE(w->lstDataLines->isEnabled());
    EXPECT_EQ(w->state().LastSingleProfile, 0);
}

TEST_F(GraphWindowTest, PicturesOfTheSumAndSingleTabs) {
    FixtureBlock(5, 2);
    SaveSetting(SettingsRoot::Product, "Settings", "RGActive_5", "1");
    frmGraphs* w = Open(5);
    ASSERT_NE(w, nullptr);
    w->resize(1200, 700);
    w->show();
    w->chkMarkerSLG->setChecked(false);
    w->GraphTab->setCurrentIndex(0);
    QApplication::processEvents();
    CompareWithReference(w->grab().toImage(), QStringLiteral("graphs_single.png"));
    w->GraphTab->setCurrentIndex(1);
    QApplication::processEvents();
    CompareWithReference(w->grab().toImage(), QStringLiteral("graphs_sum.png"));
}

TEST_F(GraphWindowTest, PicturesOfTheRootTempAndDepthTabs) {
    FixtureBlock(6, 2);
    for (qint64 id : {601, 602})
        db().exec(QStringLiteral("UPDATE %1 SET Temp_1 = 14 + Depth_1 / 4, Temp_2 = 15 + Depth_2 / "
                                 "5, Temp_3 = 16, Temp_4 = 16.5, Temp_5 = 17, Temp_6 = 17.2, "
                                 "Batt_Voltage = 3.2 + ID % 24 * 0.01")
                      .arg(QuoteIdent(ReadingsTableName(id))));
    db().exec("UPDATE Profile SET Root_Dist_1 = 30, Root_Dist_2 = 25, Root_Dist_3 = 20");
    SaveSetting(SettingsRoot::Product, "Colours", "Date1Col", QString::number(0xFF));
    SaveSetting(SettingsRoot::Product, "Colours", "Date2Col", QString::number(0xFF0000));
    SaveSetting(SettingsRoot::Product, "Colours", "Batt", QString::number(0x808080));
    frmGraphs* w = Open(6);
    ASSERT_NE(w, nullptr);
    w->resize(1200, 700);
    w->show();
    w->chkMarkerSLG->setChecked(false);
    w->GraphTab->setCurrentIndex(3);
    EXPECT_EQ(w->RootGraph->seriesCount(), RootSeriesCount(2));
    QApplication::processEvents();
    CompareWithReference(w->grab().toImage(), QStringLiteral("graphs_root.png"));
    w->GraphTab->setCurrentIndex(4);
    EXPECT_EQ(w->TempGraph->seriesCount(), 6 + 5);
    EXPECT_EQ(w->lstDataLinesTemp->count(), 11);
    QApplication::processEvents();
    CompareWithReference(w->grab().toImage(), QStringLiteral("graphs_temp.png"));

    // The Depth tab opens drawn on the newest reading day.
    w->GraphTab->setCurrentIndex(2);
    EXPECT_EQ(w->VGraph->seriesCount(), 4);
    w->dtpDate1->setDate(kToday.addDays(-2));
    w->dtpDate2->setDate(kToday.addDays(-1));
    ASSERT_EQ(w->cmbTime1->count(), 24);
    w->cmbTime1->setCurrentIndex(6);
    w->cmbTime2->setCurrentIndex(18);
    w->cmdReloadV->click();
    ASSERT_EQ(w->VGraph->seriesCount(), 4);
    EXPECT_TRUE(w->VGraph->depthMode());
    QApplication::processEvents();
    CompareWithReference(w->grab().toImage(), QStringLiteral("graphs_depth.png"));
    // Choosing a profile empties both time lists.
    w->optProfileV[1]->setChecked(true);
    EXPECT_EQ(w->cmbTime1->count(), 0);
    w->cmdReloadV->click();
    const auto shown = TakeShownMessages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back().text, QStringLiteral("Please choose Date/Time 1 !"));
}

// Drawing a profile without readings in its window and going back: the
// list always holds the lines of the profile asked for, and a tick acts on
// its own line and code.
TEST_F(GraphWindowTest, LineListFollowsTheProfileDrawn) {
    FixtureBlock(7, 1);
    {
        Transaction tx(db());
        AddHardware(db(), 3, {10, 20, 30, 40, 50, 60, 70, 80});
        AddProfile(db(), 7, 777, 3);
        tx.commit();
    }
    frmGraphs* w = Open(7);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->lstDataLines->count(), 10);
    w->optProfileSL[1]->setChecked(true);  // 777: no readings
    EXPECT_EQ(w->lstDataLines->count(), 12);
    EXPECT_FALSE(w->lstDataLines->isEnabled());
    w->optProfileSL[0]->setChecked(true);
    ASSERT_EQ(w->lstDataLines->count(), 10);
    EXPECT_EQ(w->SLGraph->seriesCount(), 10);
    w->lstDataLines->item(1)->setCheckState(Qt::Unchecked);  // 20 cm, code 2
    EXPECT_TRUE(w->SLGraph->seriesHidden(1));
    EXPECT_TRUE(ReadHiddenLine(QStringLiteral("SLDepth_"), 7, 2));
    EXPECT_FALSE(ReadHiddenLine(QStringLiteral("SLDepth_"), 7, 7));
    TakeShownMessages();
}

TEST_F(GraphWindowTest, DayButtonsAndPeriodsKeepTheTabsInStep) {
    FixtureBlock(8, 2);
    SaveLastGraph(1);
    frmGraphs* w = Open(8);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->state().SumLoaded);
    w->GraphTab->setCurrentIndex(0);
    ASSERT_TRUE(w->state().SingleLoaded);
    w->GraphTab->setCurrentIndex(1);
    w->cmdLeftSum->click();
    for (QDateEdit* d : {w->dtpToSL, w->dtpToSum, w->dtpToTemp, w->dtpToRoot})
        EXPECT_EQ(d->date(), kToday.addDays(-1));
    EXPECT_FALSE(w->state().SingleLoaded);
    EXPECT_TRUE(w->state().SumLoaded);
    // Forward stops once the window would begin after the last reading day.
    for (int i = 0; i < 10; ++i) w->cmdRightSum->click();
    EXPECT_EQ(w->dtpToSum->date(), kToday.addDays(6));

    // "Custom" on the Temp tab: 14 days; an answer without a period changes
    // nothing, and so does a refused one.
    w->GraphTab->setCurrentIndex(4);
    std::optional<QString> answer = QStringLiteral("14");
    w->setInputBox([&answer](const QString&, const QString&, const QString&) { return answer; });
    w->optDaysBackTemp[3]->click();
    EXPECT_EQ(w->state().ViewDays, 14);
    for (auto* group : {&w->optDaysBackSL, &w->optDaysBackSum, &w->optDaysBackRoot})
        EXPECT_TRUE((*group)[3]->isChecked());
    EXPECT_FALSE(w->state().SumLoaded);
    TakeShownMessages();
    for (const char* kept : {"0", "abc", "", "40000", "-2"}) {
        answer = QString::fromLatin1(kept);
        w->optDaysBackTemp[3]->click();
        EXPECT_EQ(w->state().ViewDays, 14) << kept;
    }
    answer.reset();
    w->optDaysBackTemp[3]->click();
    EXPECT_EQ(w->state().ViewDays, 14);
    EXPECT_EQ(TakeShownMessages().size(), 2);  // 40000 and -2 only
    // The answer is read by its leading number, halves to even.
    for (const auto& [typedAnswer, days] : {std::pair{"2.5", 2}, {"3.5", 4}, {" 14 days ", 14}}) {
        answer = QString::fromLatin1(typedAnswer);
        w->optDaysBackTemp[3]->click();
        EXPECT_EQ(w->state().ViewDays, days) << typedAnswer;
    }
    // The window's own box stays open on a refused period, with what was
    // typed and a message naming the box; the answer it takes sets the period.
    w->setInputBox(nullptr);
    TakeShownMessages();
    InputBoxAnswers typed{{QStringLiteral("40000"), QStringLiteral("-2"), QStringLiteral("9.5")}};
    const QString box = QStringLiteral("\"Number of days before ") +
                        w->dtpToTemp->date().toString(QStringLiteral("yyyy/MM/dd"));
    AnswerNextInputBox(typed);
    w->optDaysBackTemp[3]->click();
    ASSERT_TRUE(typed.shown);
    const QStringList refusedTyped{QStringLiteral("40000"), QStringLiteral("-2")};
    EXPECT_EQ(typed.stayedOpen, refusedTyped);
    EXPECT_EQ(typed.keptText, refusedTyped);
    EXPECT_EQ(w->state().ViewDays, 10);
    const auto named = TakeShownMessages();
    ASSERT_EQ(named.size(), 2);
    for (const UserMessage& m : named) EXPECT_TRUE(m.text.contains(box)) << m.text.toStdString();
    // "abc" closes the box and changes nothing, without a word.
    InputBoxAnswers letters{{QStringLiteral("abc")}};
    AnswerNextInputBox(letters);
    w->optDaysBackTemp[3]->click();
    EXPECT_TRUE(letters.stayedOpen.isEmpty());
    EXPECT_FALSE(letters.cancelled);
    EXPECT_EQ(w->state().ViewDays, 10);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
    // Max-Y at or below Min-Y leaves the axis as it was.
    w->chkAutoTemp->setChecked(false);
    const auto before = w->TempGraph->axisRange(1);
    w->txtMaxMinTemp[0]->setText(QStringLiteral("-5"));
    EXPECT_EQ(w->TempGraph->axisRange(1), before);
}

// A profile whose newest reading lies after today: every end date is now,
// and now's time of day lies after the midnight of the first reading day,
// so a day back still moves. A clamp to the first reading day is its
// midnight.
TEST_F(GraphWindowTest, EndDatesTakenFromNowKeepTheirTimeOfDay) {
    {
        Transaction tx(db());
        AddHardware(db(), 6, {10, 20, 30});
        AddBlock(db(), 10, QStringLiteral("Nursery"), 1, 1);
        AddProfile(db(), 10, 1001, 6);
        for (const QDate& d : {kToday, kToday.addDays(1)})
            for (int h = 0; h < 24; h += 6) AddReading(db(), 1001, d, QTime(h, 0), {30, 32, 35});
        tx.commit();
    }
    frmGraphs* w = Open(10);
    ASSERT_NE(w, nullptr);
    const QDateTime now(kToday, QTime(12, 0));
    const TimeTab tabs[] = {TimeTab::Single, TimeTab::Sum, TimeTab::Temp, TimeTab::Root};
    for (TimeTab t : tabs) EXPECT_EQ(w->endMoment(t), now);

    w->cmdLeftSL->click();
    for (TimeTab t : tabs) EXPECT_EQ(w->endMoment(t), now.addDays(-1));
    EXPECT_EQ(w->dtpToSum->date(), kToday.addDays(-1));
    // That window ends the day before the first reading.
    const auto shown = TakeShownMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("No info found for this profile and specified dates!"));
    w->cmdLeftSL->click();  // the end lies before the first reading day
    EXPECT_EQ(w->endMoment(TimeTab::Single), now.addDays(-1));
    w->cmdReloadSL->click();
    EXPECT_EQ(w->endMoment(TimeTab::Single), kToday.startOfDay());
    w->cmdLeftSL->click();
    EXPECT_EQ(w->dtpToSL->date(), kToday);

    // A day the user picks holds no time of day.
    w->dtpToSum->setDate(kToday.addDays(1));
    for (TimeTab t : tabs) EXPECT_EQ(w->endMoment(t), kToday.addDays(1).startOfDay());
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

// The Depth tab opens on the newest reading day of its profile with that
// day's times listed, and its first visit draws the day: its first and its
// newest reading. A profile without readings leaves both lists empty and
// the chart an empty depth frame, with no message.
TEST_F(GraphWindowTest, DepthTabOpensOnTheNewestReadingDay) {
    FixtureBlock(11, 2);
    {
        Transaction tx(db());
        AddHardware(db(), 7, {10, 20});
        AddBlock(db(), 12, QStringLiteral("New"));
        AddProfile(db(), 12, 1201, 7);
        tx.commit();
    }
    SetNowForTesting(QDateTime(kToday.addDays(3), QTime(9, 0)));
    SaveLastGraph(2);
    frmGraphs* w = Open(11);
    ASSERT_NE(w, nullptr);
    for (QDateEdit* d : {w->dtpDate1, w->dtpDate2}) EXPECT_EQ(d->date(), kToday);
    ASSERT_EQ(w->cmbTime1->count(), 24);
    ASSERT_EQ(w->cmbTime2->count(), 24);
    EXPECT_EQ(w->cmbTime1->currentText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(w->cmbTime2->currentText(), QStringLiteral("23:00:00"));
    ASSERT_EQ(w->GraphTab->currentIndex(), 2);
    ASSERT_EQ(w->VGraph->seriesCount(), 4);
    EXPECT_TRUE(w->VGraph->depthMode());
    EXPECT_EQ(w->VGraph->seriesName(1), DepthMomentName({kToday, QTime(23, 0)}));
    EXPECT_TRUE(w->state().DepthLoaded);

    frmGraphs* empty = Open(12);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->dtpDate1->date(), kToday.addDays(3));
    EXPECT_EQ(empty->cmbTime1->count(), 0);
    EXPECT_EQ(empty->VGraph->seriesCount(), 0);
    EXPECT_TRUE(empty->VGraph->depthMode());
    EXPECT_FALSE(empty->state().DepthLoaded);
    EXPECT_TRUE(TakeShownMessages().isEmpty());
}

// A double click on a period option chooses it once more: "Custom" asks
// again, and the double click's second press makes no choice of its own.
TEST_F(GraphWindowTest, DoubleClickOnAPeriodChoosesItAgain) {
    FixtureBlock(13, 1);
    SaveLastGraph(1);
    frmGraphs* w = Open(13);
    ASSERT_NE(w, nullptr);
    w->show();
    int asked = 0;
    w->setInputBox([&asked](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QString::number(10 + ++asked));
    });
    QRadioButton* custom = w->optDaysBackSum[3];
    QTest::mouseClick(custom, Qt::LeftButton);
    QTest::mouseDClick(custom, Qt::LeftButton);
    QTest::mouseRelease(custom, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(w->state().ViewDays, 12);
    EXPECT_TRUE(w->optDaysBackRoot[3]->isChecked());
}

// A spinner step moves its box by a whole number, stores the values at once
// and keeps URAW at or above LRAW.
TEST_F(GraphWindowTest, RefillSpinnerStepsItsBox) {
    FixtureBlock(14, 1);  // URAW 150, LRAW 110
    SaveLastGraph(3);
    frmGraphs* w = Open(14);
    ASSERT_NE(w, nullptr);
    w->UpDownRAW[1]->stepUp();
    EXPECT_EQ(w->txtAx[1]->text(), QStringLiteral("111"));
    EXPECT_EQ(db().scalar("SELECT LRAW FROM Profile WHERE Profile_ID = 1401").toDouble(), 111);
    EXPECT_EQ(w->UpDownRAW[0]->minimum(), 111);
    w->txtAxRoot[0]->setText(QStringLiteral("80.4"));
    w->UpDownRAWRoot[0]->stepDown();
    EXPECT_EQ(w->txtAxRoot[0]->text(), QStringLiteral("79"));
    EXPECT_EQ(db().scalar("SELECT ROOTURAW FROM Profile WHERE Profile_ID = 1401").toDouble(), 79);
    EXPECT_EQ(w->UpDownRAWRoot[1]->maximum(), 79);
}
