// Date window navigation of the four time tabs: end dates kept in step,
// day back and forward within the readings, "Refresh Data", the period
// options and the profile options of the Single and Temp tabs.
#include "checkedinputdialog.h"
#include "clock.h"
#include "dbsettings.h"
#include "frmgraphs.h"
#include "graphwindowmath.h"
#include "messages.h"
#include "moddb.h"
#include "numerictext.h"

namespace tilm {

// Any tab other than Single, Sum or Temp falls to the Root flag.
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

// Marks the other three time tabs to be built again when next shown. The Depth flag is never
// touched here.
void frmGraphs::clearOtherFlags(TimeTab tab) {
    for (TimeTab t : {TimeTab::Single, TimeTab::Sum, TimeTab::Temp, TimeTab::Root})
        if (t != tab) loaded(t) = false;
}

// The date edit holds only the day, so the time of day comes from m_endTimeOfDay. For example, 2
// May in the edit with 14:00 stored gives 2 May 14:00.
QDateTime frmGraphs::endMoment(TimeTab tab) const {
    return QDateTime(tabControls(tab).dtp->date(), m_endTimeOfDay[size_t(tab)]);
}

void frmGraphs::setEndMoment(TimeTab tab, const QDateTime& end) {
    QDateEdit* dtp = tabControls(tab).dtp;
    // Blocked so that setting the date in code does not run endDateChanged again.
    const QSignalBlocker block(dtp);
    dtp->setDate(end.date());
    m_endTimeOfDay[size_t(tab)] = end.time();
}

// All four time tabs always share one end moment.
void frmGraphs::setAllEndMoments(const QDateTime& end) {
    for (TimeTab tab : {TimeTab::Single, TimeTab::Sum, TimeTab::Temp, TimeTab::Root})
        setEndMoment(tab, end);
}

// Single and Temp use the profile's bounds, which setProfileBounds stores at the start of a day or
// as now; Sum and Root use the block's bounds cut to the start of their day.
QDateTime frmGraphs::tabFirst(TimeTab tab) const {
    return tab == TimeTab::Single || tab == TimeTab::Temp ? m_state.ProfileFirstReading
                                                          : m_state.BlockFirstReading.startOfDay();
}

QDateTime frmGraphs::tabLast(TimeTab tab) const {
    return tab == TimeTab::Single || tab == TimeTab::Temp ? m_state.ProfileLastReading
                                                          : m_state.BlockLastReading.startOfDay();
}

// Gives 0 when no option is checked, and rebuildTab then draws nothing for that tab.
qint64 frmGraphs::checkedProfile(const std::array<QRadioButton*, 3>& options) const {
    for (QRadioButton* r : options)
        if (r->isChecked()) return std::llround(ValIgnoringBlanks(r->text()));
    return 0;
}

// Rebuilding stays true while the chart is built and scaled. The scale is applied even when no
// profile was checked and nothing was drawn.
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

// Nothing is drawn here: the picked day at midnight goes to all four tabs, and only the other tabs
// are marked for rebuild.
void frmGraphs::endDateChanged(TimeTab tab) {
    // A day the user picks holds no time of day.
    setAllEndMoments(tabControls(tab).dtp->date().startOfDay());
    clearOtherFlags(tab);
}

// When DayBackEnd gives no moment, nothing changes. Otherwise every tab moves, the others are
// marked, and this tab is built at once.
void frmGraphs::dayBack(TimeTab tab) {
    const auto end = DayBackEnd(endMoment(tab), tabFirst(tab));
    if (!end) return;
    setAllEndMoments(*end);
    clearOtherFlags(tab);
    rebuildTab(tab);
}

void frmGraphs::dayForward(TimeTab tab) {
    // Forward also needs the window length, since it is checked against the last reading.
    const auto end = DayForwardEnd(endMoment(tab), m_state.ViewDays, tabLast(tab));
    if (!end) return;
    setAllEndMoments(*end);
    clearOtherFlags(tab);
    rebuildTab(tab);
}

// The clamped end is written only to this tab, and only when it differs; the tab is built in both
// cases.
void frmGraphs::refreshData(TimeTab tab) {
    const QDateTime end = endMoment(tab);
    const QDateTime clamped = RefreshEnd(end, m_state.ViewDays, tabFirst(tab), tabLast(tab));
    if (clamped != end) setEndMoment(tab, clamped);
    rebuildTab(tab);
}

// Options 0 to 2 give 1, 7 or 30 days, and option 3 asks. A set m_inputBox takes the place of the
// dialog; a null text from AskCheckedText means Cancel. Once the period is set, this tab is
// refreshed, the same option is ticked on every tab, and the other tabs are marked to load with
// the new period.
void frmGraphs::periodChosen(TimeTab tab, int index) {
    if (m_state.SuppressEvents) return;
    static const int kDays[3] = {1, 7, 30};
    if (index < 3) {
        m_state.ViewDays = kDays[index];
    } else {
        const QString prompt = QStringLiteral("Number of days before ") +
                               tabControls(tab).dtp->date().toString(QStringLiteral("yyyy/MM/dd")) +
                               QStringLiteral(" : ");
        const QString title = QStringLiteral("Enquiry Period");
        // The box stays open on a period it refuses, naming itself.
        const auto check = PeriodAnswerCheck(prompt);
        std::optional<QString> answer;
        if (m_inputBox) {
            // The box opens with DaysBack as its text.
            answer = m_inputBox(prompt, title, QString::number(DaysBack));
        } else {
            const QString text =
                AskCheckedText(this, title, prompt, QString::number(DaysBack), check);
            if (!text.isNull()) answer = text;
        }
        const NumberAnswer a = answer ? ParsePeriodAnswer(*answer) : NumberAnswer{};
        if (a.outcome == NumberAnswer::Outcome::Refused) {
            ShowUserMessage(MessageIcon::Warning, title, check(*answer));
            return;
        }
        // Cancel, an answer without a number and 0 leave the period as it is.
        if (a.outcome != NumberAnswer::Outcome::Set) return;
        m_state.ViewDays = int(a.value);
    }
    refreshData(tab);
    // Set so that the tick given in code to every tab's option runs no period handler.
    m_state.SuppressEvents = true;
    for (const TimeTabControls& c : m_tabs) {
        const QSignalBlocker block(c.days[size_t(index)]);
        c.days[size_t(index)]->setChecked(true);
    }
    clearOtherFlags(tab);
    m_state.SuppressEvents = false;
}

// The handlers, one per control; each tab's twins differ only in their tab.
void frmGraphs::dtpToSL_Change() {
    endDateChanged(TimeTab::Single);
}
void frmGraphs::dtpToSum_Change() {
    endDateChanged(TimeTab::Sum);
}
void frmGraphs::dtpToTemp_Change() {
    endDateChanged(TimeTab::Temp);
}
void frmGraphs::dtpToRoot_Change() {
    endDateChanged(TimeTab::Root);
}

void frmGraphs::cmdLeftSL_Click() {
    dayBack(TimeTab::Single);
}
void frmGraphs::cmdLeftSum_Click() {
    dayBack(TimeTab::Sum);
}
void frmGraphs::cmdLeftTemp_Click() {
    dayBack(TimeTab::Temp);
}
void frmGraphs::cmdLeftRoot_Click() {
    dayBack(TimeTab::Root);
}

void frmGraphs::cmdRightSL_Click() {
    dayForward(TimeTab::Single);
}
void frmGraphs::cmdRightSum_Click() {
    dayForward(TimeTab::Sum);
}
void frmGraphs::cmdRightTemp_Click() {
    dayForward(TimeTab::Temp);
}
void frmGraphs::cmdRightRoot_Click() {
    dayForward(TimeTab::Root);
}

void frmGraphs::cmdReloadSL_Click() {
    refreshData(TimeTab::Single);
}
void frmGraphs::cmdReloadSum_Click() {
    refreshData(TimeTab::Sum);
}
void frmGraphs::cmdReloadTemp_Click() {
    refreshData(TimeTab::Temp);
}
void frmGraphs::cmdReloadRoot_Click() {
    refreshData(TimeTab::Root);
}

void frmGraphs::optDaysBackSL_Click(int index) {
    periodChosen(TimeTab::Single, index);
}
void frmGraphs::optDaysBackSum_Click(int index) {
    periodChosen(TimeTab::Sum, index);
}
void frmGraphs::optDaysBackTemp_Click(int index) {
    periodChosen(TimeTab::Temp, index);
}
void frmGraphs::optDaysBackRoot_Click(int index) {
    periodChosen(TimeTab::Root, index);
}

// A double click chooses the period once more, also the one already
// chosen: "Custom" asks again.
void frmGraphs::optDaysBackSL_DblClick(int index) {
    // Each double click goes through the click handler, so it builds the tab again.
    optDaysBackSL_Click(index);
}
void frmGraphs::optDaysBackSum_DblClick(int index) {
    optDaysBackSum_Click(index);
}
void frmGraphs::optDaysBackTemp_DblClick(int index) {
    optDaysBackTemp_Click(index);
}
void frmGraphs::optDaysBackRoot_DblClick(int index) {
    optDaysBackRoot_Click(index);
}

// First and last are cut to the start of their days. With no readings or a database error both
// become now. All end moments then go to the last reading's day, but never past now.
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

// The bounds and end moments move even while events are suppressed; only the drawing is skipped.
void frmGraphs::optProfileSL_Click(int index) {
    const qint64 profile = std::llround(ValIgnoringBlanks(optProfileSL[size_t(index)]->text()));
    setProfileBounds(profile);
    if (m_state.SuppressEvents) return;
    DrawSLGraph(profile);
    ApplySLScale();
}

void frmGraphs::optProfileTemp_Click(int index) {
    // While events are suppressed this returns before anything, the bounds included.
    if (m_state.SuppressEvents) return;
    const qint64 profile = std::llround(ValIgnoringBlanks(optProfileTemp[size_t(index)]->text()));
    setProfileBounds(profile);
    DrawTempGraph(profile);
    ApplyTempScale();
}

namespace {

// Each time tab's controls and the handlers they call.
struct NavigationHandlers {
    // Gives the index into the button rows and the controls wired for this entry.
    TimeTab tab;
    void (frmGraphs::*dtpChange)();
    void (frmGraphs::*left)();
    void (frmGraphs::*right)();
    void (frmGraphs::*reload)();
    // Takes the period option's index, 0 to 3.
    void (frmGraphs::*daysClick)(int);
    void (frmGraphs::*daysDblClick)(int);
};

// One row per time tab, walked by both wireNavigation and eventFilter.
const std::array<NavigationHandlers, 4> kNavigation{{
    {TimeTab::Single, &frmGraphs::dtpToSL_Change, &frmGraphs::cmdLeftSL_Click,
     &frmGraphs::cmdRightSL_Click, &frmGraphs::cmdReloadSL_Click, &frmGraphs::optDaysBackSL_Click,
     &frmGraphs::optDaysBackSL_DblClick},
    {TimeTab::Sum, &frmGraphs::dtpToSum_Change, &frmGraphs::cmdLeftSum_Click,
     &frmGraphs::cmdRightSum_Click, &frmGraphs::cmdReloadSum_Click,
     &frmGraphs::optDaysBackSum_Click, &frmGraphs::optDaysBackSum_DblClick},
    {TimeTab::Temp, &frmGraphs::dtpToTemp_Change, &frmGraphs::cmdLeftTemp_Click,
     &frmGraphs::cmdRightTemp_Click, &frmGraphs::cmdReloadTemp_Click,
     &frmGraphs::optDaysBackTemp_Click, &frmGraphs::optDaysBackTemp_DblClick},
    {TimeTab::Root, &frmGraphs::dtpToRoot_Change, &frmGraphs::cmdLeftRoot_Click,
     &frmGraphs::cmdRightRoot_Click, &frmGraphs::cmdReloadRoot_Click,
     &frmGraphs::optDaysBackRoot_Click, &frmGraphs::optDaysBackRoot_DblClick},
}};

}  // namespace

// A double click on an enabled period option of any time tab runs that tab's double-click handler
// with the option's index. Disabled options and all other events go to the base class.
bool frmGraphs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick)
        for (const NavigationHandlers& h : kNavigation) {
            const auto& days = tabControls(h.tab).days;
            for (int i = 0; i < 4; ++i)
                if (watched == days[size_t(i)] && days[size_t(i)]->isEnabled()) {
                    // Taken here, the second press makes no click of its own.
                    (this->*h.daysDblClick)(i);
                    return true;
                }
        }
    return ChildWindow::eventFilter(watched, event);
}

void frmGraphs::wireNavigation() {
    // Rows are picked by the TimeTab value, so they must follow the TimeTab numbering.
    const std::array<std::array<QPushButton*, 3>, 4> buttons{{
        {cmdLeftSL, cmdRightSL, cmdReloadSL},
        {cmdLeftSum, cmdRightSum, cmdReloadSum},
        {cmdLeftTemp, cmdRightTemp, cmdReloadTemp},
        {cmdLeftRoot, cmdRightRoot, cmdReloadRoot},
    }};
    for (const NavigationHandlers& h : kNavigation) {
        const auto& [left, right, reload] = buttons[size_t(h.tab)];
        connect(left, &QPushButton::clicked, this, h.left);
        connect(right, &QPushButton::clicked, this, h.right);
        connect(reload, &QPushButton::clicked, this, h.reload);
        const TimeTabControls& c = tabControls(h.tab);
        connect(c.dtp, &QDateEdit::userDateChanged, this, h.dtpChange);
        for (int i = 0; i < 4; ++i) {
            QRadioButton* option = c.days[size_t(i)];
            // clicked is used rather than toggled, so clicking the option already chosen still
            // runs its handler.
            connect(option, &QRadioButton::clicked, this,
                    [this, click = h.daysClick, i] { (this->*click)(i); });
            option->installEventFilter(this);
        }
    }
    // Profile options act only on turning on, so each change runs one handler, for the newly
    // chosen option. A change made in code runs it too, which is why those handlers check
    // SuppressEvents.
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
