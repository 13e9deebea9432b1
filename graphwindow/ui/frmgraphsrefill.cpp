// Refill value boxes of the Sum and Root SUM tabs: a typed value redraws
// the chart from what it loaded; leaving a box stores every profile's
// values in one transaction; the spinners keep URAW at or above LRAW.
#include "dbsettings.h"
#include "frmgraphs.h"
#include "graphwindowmath.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"

namespace tilm {

// Only a loaded tab is redrawn. Rebuilding stays raised for the whole redraw, so dataLineChecked,
// which returns while it is set, ignores list changes meanwhile; the braces end the RedrawOnce
// before the flag drops and before the spinners follow the typed values.
void frmGraphs::refillValueChanged(bool root) {
    if (!(root ? m_state.RootLoaded : m_state.SumLoaded)) return;
    m_state.Rebuilding = true;
    {
        const QcpChart::RedrawOnce once(root ? RootGraph : SumGraph);
        RenderSum(root, true);
        ApplyScale(root ? TimeTab::Root : TimeTab::Sum);
    }
    m_state.Rebuilding = false;
    updateSpinners(root);
}

// Profiles run from 0 to profcnt, at most three. A box whose text reads as id 0, text that is no
// number included, is skipped. Profile t owns boxes 2t (upper) and 2t + 1 (lower), so for t = 1
// boxes 2 and 3; all go to the database in one call.
void frmGraphs::storeRefillValues(bool root) {
    const auto& boxes = root ? chkProfileRoot : chkProfileSum;
    const auto& ax = root ? txtAxRoot : txtAx;
    std::vector<ProfileRefill> refills;
    for (int t = 0; t <= m_state.profcnt && t < 3; ++t) {
        const qint64 id = boxes[size_t(t)]->text().toLongLong();
        if (id == 0) continue;
        ProfileRefill r;
        r.profileId = id;
        (root ? r.rooturaw : r.uraw) = RefillBoxValue(ax[size_t(2 * t)]->text());
        (root ? r.rootlraw : r.lraw) = RefillBoxValue(ax[size_t(2 * t + 1)]->text());
        refills.push_back(r);
    }
    try {
        SaveRefillValues(DbConnection(), refills, root);
    } catch (const DbError& e) {
        // A failed save is reported with message 1101 and the error's text, and is not retried.
        ShowUserMessage(MessageIcon::Critical, QString(),
                        LoadText(1101) + QLatin1Char('\n') + e.message());
    }
}

void frmGraphs::updateSpinners(bool root) {
    const auto& boxes = root ? chkProfileRoot : chkProfileSum;
    const auto& ax = root ? txtAxRoot : txtAx;
    const auto& spin = root ? UpDownRAWRoot : UpDownRAW;
    for (int t = 0; t < 3; ++t) {
        // Profile 0 is always refreshed; profiles 1 and 2 only while their box is enabled.
        if (t > 0 && !boxes[size_t(t)]->isEnabled()) continue;
        const double u = RefillBoxValue(ax[size_t(2 * t)]->text());
        const double l = RefillBoxValue(ax[size_t(2 * t + 1)]->text());
        const RefillSpinnerLimits lim = RefillLimits(u, l);
        for (int k = 0; k < 2; ++k) {
            QSpinBox* s = spin[size_t(2 * t + k)];
            // Blocked, so the range and value set here do not raise valueChanged, which would
            // store and call this method again.
            const QSignalBlocker block(s);
            // The limit is widened to take in the box's rounded value, so the setValue below,
            // which QSpinBox clamps to its range, shows that value even outside the limits; the
            // upper spinner gets only a minimum, the lower only a maximum.
            if (k == 0)
                s->setMinimum(std::min(lim.urawMinimum, RoundHalfEvenToInt(u)));
            else
                s->setMaximum(std::max(lim.lrawMaximum, RoundHalfEvenToInt(l)));
            s->setValue(RoundHalfEvenToInt(k == 0 ? u : l));
        }
    }
}

void frmGraphs::spinnerStepped(bool root, int index) {
    // A step moves its box's value by whole numbers and is kept at once.
    const auto& ax = root ? txtAxRoot : txtAx;
    const auto& spin = root ? UpDownRAWRoot : UpDownRAW;
    // setText raises the box's textChanged, which redraws a loaded chart; the store then runs
    // without waiting for focus to leave.
    ax[size_t(index)]->setText(ToLocalDecimal(spin[size_t(index)]->value()));
    storeRefillValues(root);
    updateSpinners(root);
}

// The handlers, one per control; the box or spinner that raised the event
// matters only to the spinner, which steps its own box.
void frmGraphs::txtAx_Change(int) {
    refillValueChanged(false);
}
void frmGraphs::txtAxRoot_Change(int) {
    refillValueChanged(true);
}

void frmGraphs::txtAx_LostFocus(int) {
    storeRefillValues(false);
}
void frmGraphs::txtAxRoot_LostFocus(int) {
    storeRefillValues(true);
}

void frmGraphs::UpDownRAW_Change(int index) {
    spinnerStepped(false, index);
}
void frmGraphs::UpDownRAWRoot_Change(int index) {
    spinnerStepped(true, index);
}

void frmGraphs::wireRefill() {
    using IndexHandler = void (frmGraphs::*)(int);
    for (bool root : {false, true}) {
        const auto& ax = root ? txtAxRoot : txtAx;
        const auto& spin = root ? UpDownRAWRoot : UpDownRAW;
        const IndexHandler change = root ? &frmGraphs::txtAxRoot_Change : &frmGraphs::txtAx_Change;
        const IndexHandler lostFocus =
            root ? &frmGraphs::txtAxRoot_LostFocus : &frmGraphs::txtAx_LostFocus;
        const IndexHandler step =
            root ? &frmGraphs::UpDownRAWRoot_Change : &frmGraphs::UpDownRAW_Change;
        // textChanged fires on changes made in code as well as typed ones, editingFinished on
        // Return or loss of focus.
        for (int i = 0; i < 6; ++i) {
            connect(ax[size_t(i)], &QLineEdit::textChanged, this,
                    [this, change, i] { (this->*change)(i); });
            connect(ax[size_t(i)], &QLineEdit::editingFinished, this,
                    [this, lostFocus, i] { (this->*lostFocus)(i); });
            connect(spin[size_t(i)], &QSpinBox::valueChanged, this,
                    [this, step, i] { (this->*step)(i); });
        }
    }
}

}  // namespace tilm
