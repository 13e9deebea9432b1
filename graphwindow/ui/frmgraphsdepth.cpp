// The Depth tab: the profile, the two moments chosen by date and time, and
// the chart drawn on request.
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include "clock.h"
#include "dbsettings.h"
#include "frmgraphs.h"
#include "graphviewsettings.h"
#include "graphwindowmath.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"

namespace tilm {

// Builds two identical date-and-time groups: index 0 gives the "1" controls and index 1 the "2"
// controls. userDateChanged fires only on the user's edits, so a date set in code refills no time
// list. Markers and legend start ticked.
void frmGraphs::buildDepthTab(QVBoxLayout* l) {
    for (int which = 0; which < 2; ++which) {
        auto* frame = new QGroupBox;
        frame->setObjectName(QStringLiteral("frmDate%1").arg(which + 1));
        auto* form = new QFormLayout(frame);
        auto* date = new QDateEdit;
        date->setObjectName(QStringLiteral("dtpDate%1").arg(which + 1));
        date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        date->setCalendarPopup(true);
        auto* time = new QComboBox;
        time->setObjectName(QStringLiteral("cmbTime%1").arg(which + 1));
        form->addRow(date);
        form->addRow(time);
        l->addWidget(frame);
        (which == 0 ? frmDate1 : frmDate2) = frame;
        (which == 0 ? dtpDate1 : dtpDate2) = date;
        (which == 0 ? cmbTime1 : cmbTime2) = time;
        connect(date, &QDateEdit::userDateChanged, this,
                which == 0 ? &frmGraphs::dtpDate1_Change : &frmGraphs::dtpDate2_Change);
    }
    cmdReloadV = new QPushButton;
    cmdReloadV->setObjectName(QStringLiteral("cmdReloadV"));
    connect(cmdReloadV, &QPushButton::clicked, this, [this] { cmdReloadV_Click(); });
    l->addWidget(cmdReloadV);
    chkMarkerV = new QCheckBox;
    chkMarkerV->setObjectName(QStringLiteral("chkMarkerV"));
    chkLegendV = new QCheckBox;
    chkLegendV->setObjectName(QStringLiteral("chkLegendV"));
    chkMarkerV->setChecked(true);
    chkLegendV->setChecked(true);
    l->addWidget(chkMarkerV);
    l->addWidget(chkLegendV);
    l->addStretch(1);
}

// Both dates move to today with signals blocked, so their time lists stay empty until a date is
// chosen. The profile id is kept as text in each date's "Tag" property, and fillTimeList and
// openDepthOnNewestReading read it back.
void frmGraphs::optProfileV_Click(int index) {
    cmbTime1->clear();
    cmbTime2->clear();
    const QString id =
        QString::number(std::llround(ValIgnoringBlanks(optProfileV[size_t(index)]->text())));
    for (QDateEdit* d : {dtpDate1, dtpDate2}) {
        const QSignalBlocker block(d);
        d->setDate(Now().date());
        d->setProperty("Tag", id);
    }
}

// With a database error or no readings, the dates and the time lists stay as they were. Otherwise
// both dates go to the day of the last reading; date 1 keeps the first time that fillTimeList
// selects.
void frmGraphs::openDepthOnNewestReading() {
    ReadingBounds b;
    try {
        b = ProfileReadingBounds(DbConnection(), dtpDate1->property("Tag").toLongLong());
    } catch (const DbError&) {
        b = ReadingBounds{};
    }
    if (!b.any) return;
    for (QDateEdit* d : {dtpDate1, dtpDate2}) {
        const QSignalBlocker block(d);
        d->setDate(b.last);
    }
    fillTimeList(0);
    fillTimeList(1);
    // Date 2 is the newest reading itself, Date 1 the first of its day.
    cmbTime2->setCurrentIndex(cmbTime2->count() - 1);
}

void frmGraphs::showEmptyDepthChart() {
    VGraph->clear();
    // A single blank category gives the axis one empty slot under the Depth title from string 139.
    VGraph->setDepthAxis(LoadText(139), {QString()}, QStringLiteral("Volume"));
    VGraph->redraw();
}

// On a database error the list stays empty and its index stays -1, which cmdReloadV_Click then
// refuses.
void frmGraphs::fillTimeList(int which) {
    QDateEdit* d = which == 0 ? dtpDate1 : dtpDate2;
    QComboBox* list = which == 0 ? cmbTime1 : cmbTime2;
    list->clear();
    QStringList times;
    try {
        times = ReadingTimesOfDay(DbConnection(), d->property("Tag").toLongLong(), d->date());
    } catch (const DbError&) {
        times.clear();
    }
    list->addItems(times);
    if (!times.isEmpty()) list->setCurrentIndex(0);
}

void frmGraphs::dtpDate1_Change() {
    fillTimeList(0);
}

void frmGraphs::dtpDate2_Change() {
    fillTimeList(1);
}

// Does nothing before the Depth tab was visited. Only the first checked profile option is drawn.
// DepthLoaded is set even when no option was checked and nothing was drawn.
void frmGraphs::cmdReloadV_Click() {
    if (!m_state.DepthVisited) return;
    if (cmbTime1->currentIndex() < 0) {
        ShowUserMessage(MessageIcon::Warning, QString(),
                        QStringLiteral("Please choose Date/Time 1 !"));
        return;
    }
    if (cmbTime2->currentIndex() < 0) {
        ShowUserMessage(MessageIcon::Warning, QString(),
                        QStringLiteral("Please choose Date/Time 2 !"));
        return;
    }
    for (QRadioButton* r : optProfileV)
        if (r->isChecked()) {
            DrawDepthGraph(std::llround(ValIgnoringBlanks(r->text())));
            break;
        }
    m_state.DepthLoaded = true;
}

// Each moment joins the chosen date with the parsed time text. A failed load empties the stored
// depth data, so renewChartTexts then shows the empty chart and a marker or legend change draws
// nothing. The failure is named with string 139.
void frmGraphs::DrawDepthGraph(qint64 profile) {
    const DepthMoment first{dtpDate1->date(), ParseDbTime(cmbTime1->currentText())};
    const DepthMoment second{dtpDate2->date(), ParseDbTime(cmbTime2->currentText())};
    try {
        m_depthData = LoadDepthChartData(DbConnection(), m_state.BlockID, profile, first, second);
    } catch (const DbError& e) {
        m_depthData.reset();
        ShowUserMessage(MessageIcon::Critical, QString(),
                        LoadText(1100).arg(LoadText(139)) + QLatin1Char('\n') + e.message());
        return;
    }
    tilm::DrawDepthGraph(*VGraph, *m_depthData, chkLegendV->isChecked(), chkMarkerV->isChecked());
}

}  // namespace tilm
