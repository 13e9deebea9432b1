// Date window navigation of the four time tabs: end dates kept in step,
// day back and forward within the readings, "Refresh Data", the period
// options and the profile options of the Single and Temp tabs.
#include <QInputDialog>

#include "clock.h"
#include "dbsettings.h"
#include "frmgraphs.h"
#include "graphwindowmath.h"
#include "moddb.h"

namespace tilm {

bool& frmGraphs::loaded(TimeTab tab) {
    switch (tab) {
        case TimeTab::Single:
            return m_state.SingleLoaded;
        case TimeTab::Sum:
            return m_state.SumLoaded;
        case TimeTab::Temp:
            return m_state.TempLoaded;
        default:
            return m_state.RootLoaded;
    }
}

void frmGraphs::clearOtherFlags(TimeTab tab) {
    for (TimeTab t : {TimeTab::Single, TimeTab::Sum, TimeTab::Temp, TimeTab::Root})
        if (t != tab) loaded(t) = false;
}

QDateTime frmGraphs::endMoment(TimeTab tab) const {
    return QDateTime(tabControls(tab).dtp->date(), m_endTimeOfDay[size_t(tab)]);
}

void frmGraphs::setEndMoment(TimeTab tab, const QDateTime& end) {
    QDateEdit* dtp = tabControls(tab).dtp;
    const QSignalBlocker block(dtp);
    dtp->setDate(end.date());
    m_endTimeOfDay[size_t(tab)] = end.time();
}

void frmGraphs::setAllEndMoments(const QDateTime& end) {
    for (TimeTab tab : {TimeTab::Single, TimeTab::Sum, TimeTab::Temp, TimeTab::Root})
        setEndMoment(tab, end);
}

QDateTime frmGraphs::tabFirst(TimeTab tab) const {
    return tab == TimeTab::Single || tab == TimeTab::Temp ? m_state.ProfileFirstReading
                                                          : m_state.BlockFirstReading.startOfDay();
}

QDateTime frmGraphs::tabLast(TimeTab tab) const {
    return tab == TimeTab::Single || tab == TimeTab::Temp ? m_state.ProfileLastReading
                                                          : m_state.BlockLastReading.startOfDay();
}

qint64 frmGraphs::checkedProfile(const std::array<QRadioButton*, 3>& options) const {
    for (QRadioButton* r : options)
        if (r->isChecked()) return std::llround(LeadingNumber(r->text()));
    return 0;
}

void frmGraphs::rebuildTab(TimeTab tab) {
    m_state.Rebuilding = true;
    const QcpChart::RedrawOnce once(tabControls(tab).chart);
    switch (tab) {
        case TimeTab::Single:
            if (const qint64 p = checkedProfile(optProfileSL)) DrawSLGraph(p);
            break;
        case TimeTab::Temp:
            if (const qint64 p = checkedProfile(optProfileTemp)) DrawTempGraph(p);
            break;
        case TimeTab::Sum:
            DrawSumGraph();
            break;
        case TimeTab::Root:
            DrawRootGraph();
            break;
    }
    ApplyScale(tab);
    m_state.Rebuilding = false;
}

void frmGraphs::dtpTo_Change(TimeTab tab) {
    // A day the user picks holds no time of day.
    setAllEndMoments(tabControls(tab).dtp->date().startOfDay());
    clearOtherFlags(tab);
}

void frmGraphs::cmdLeft_Click(TimeTab tab) {
    const auto end = DayBackEnd(endMoment(tab), tabFirst(tab));
    if (!end) return;
    setAllEndMoments(*end);
    clearOtherFlags(tab);
    rebuildTab(tab);
}

void frmGraphs::cmdRight_Click(TimeTab tab) {
    const auto end = DayForwardEnd(endMoment(tab), m_state.ViewDays, tabLast(tab));
    if (!end) return;
    setAllEndMoments(*end);
    clearOtherFlags(tab);
    rebuildTab(tab);
}

void frmGraphs::cmdReload_Click(TimeTab tab) {
    const QDateTime end = endMoment(tab);
    const QDateTime clamped = RefreshEnd(end, m_state.ViewDays, tabFirst(tab), tabLast(tab));
    if (clamped != end) setEndMoment(tab, clamped);
    rebuildTab(tab);
}

void frmGraphs::optDaysBack_Click(TimeTab tab, int index) {
    if (m_state.SuppressEvents) return;
    static const int kDays[3] = {1, 7, 30};
    if (index < 3) {
        m_state.ViewDays = kDays[index];
    } else {
        const QString prompt = QStringLiteral("Number of days before ") +
                               tabControls(tab).dtp->date().toString(QStringLiteral("yyyy/MM/dd")) +
                               QStringLiteral(" : ");
        const QString title = QStringLiteral("Enquiry Period");
        std::optional<QString> answer;
        if (m_inputBox) {
            answer = m_inputBox(prompt, title, QString::number(DaysBack));
        } else {
            bool ok = false;
            const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal,
                                                       QString::number(DaysBack), &ok);
            if (ok) answer = text;
        }
        // Nothing, 0 or a period outside 1..32767 days changes nothing.
        const std::optional<int> days = answer ? GraphPeriodAnswer(*answer) : std::nullopt;
        if (!days) return;
        m_state.ViewDays = *days;
    }
    cmdReload_Click(tab);
    m_state.SuppressEvents = true;
    for (const TimeTabControls& c : m_tabs) {
        const QSignalBlocker block(c.days[size_t(index)]);
        c.days[size_t(index)]->setChecked(true);
    }
    clearOtherFlags(tab);
    m_state.SuppressEvents = false;
}

void frmGraphs::setProfileBounds(qint64 profile) {
    ReadingBounds b;
    try {
        b = ProfileReadingBounds(DbConnection(), profile);
    } catch (const DbError&) {
        b = ReadingBounds{};
    }
    const QDateTime now = Now();
    m_state.ProfileFirstReading = b.any ? b.first.startOfDay() : now;
    m_state.ProfileLastReading = b.any ? b.last.startOfDay() : now;
    setAllEndMoments(std::min(m_state.ProfileLastReading, now));
}

void frmGraphs::optProfileSL_Click(int index) {
    const qint64 profile = std::llround(LeadingNumber(optProfileSL[size_t(index)]->text()));
    setProfileBounds(profile);
    if (m_state.SuppressEvents) return;
    DrawSLGraph(profile);
    ApplySLScale();
}

void frmGraphs::optProfileTemp_Click(int index) {
    if (m_state.SuppressEvents) return;
    const qint64 profile = std::llround(LeadingNumber(optProfileTemp[size_t(index)]->text()));
    setProfileBounds(profile);
    DrawTempGraph(profile);
    ApplyTempScale();
}

void frmGraphs::wireNavigation() {
    const std::array<std::tuple<TimeTab, QPushButton*, QPushButton*, QPushButton*>, 4> buttons{
        std::tuple{TimeTab::Single, cmdLeftSL, cmdRightSL, cmdReloadSL},
        std::tuple{TimeTab::Sum, cmdLeftSum, cmdRightSum, cmdReloadSum},
        std::tuple{TimeTab::Temp, cmdLeftTemp, cmdRightTemp, cmdReloadTemp},
        std::tuple{TimeTab::Root, cmdLeftRoot, cmdRightRoot, cmdReloadRoot}};
    for (const auto& [tab, left, right, reload] : buttons) {
        const TimeTab t = tab;
        connect(left, &QPushButton::clicked, this, [this, t] { cmdLeft_Click(t); });
        connect(right, &QPushButton::clicked, this, [this, t] { cmdRight_Click(t); });
        connect(reload, &QPushButton::clicked, this, [this, t] { cmdReload_Click(t); });
        const TimeTabControls& c = tabControls(t);
        connect(c.dtp, &QDateEdit::userDateChanged, this, [this, t] { dtpTo_Change(t); });
        for (int i = 0; i < 4; ++i)
            connect(c.days[size_t(i)], &QRadioButton::clicked, this,
                    [this, t, i] { optDaysBack_Click(t, i); });
    }
    for (int i = 0; i < 3; ++i) {
        connect(optProfileSL[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optProfileSL_Click(i);
        });
        connect(optProfileTemp[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optProfileTemp_Click(i);
        });
        connect(optProfileV[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optProfileV_Click(i);
        });
    }
}

}  // namespace tilm
