/*
 * Keeps the Blocks child window: a list of the season's blocks whose selected entry is the current
 * block, with Add, Edit and Delete buttons and a box that opens the report when the window loads.
 * Form_Load fills the list, turns the block commands on through the records hooks and reads the
 * report setting; Form_Unload writes that setting back, turns the commands off and ends QuickGraph
 * mode. The eventFilter and the itemPressed connection work together so that a click on the
 * already selected row still runs lstBlock_Click. layoutControls recomputes every control's place
 * from the window size and the caption widths on each resize and language change.
 */
#include "frmblocks.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "blocksave.h"
#include "dbsettings.h"
#include "filllists.h"
#include "formregistry.h"
#include "headerfit.h"
#include "mlstrings.h"
#include "moddb.h"
#include "recordshooks.h"
#include "recordswindows.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {
const QString kBlockKey = QStringLiteral("Block");
const QString kSettings = QStringLiteral("Settings");
const QString kReportOnBlock = QStringLiteral("ReportOnBlock");
}  // namespace

// Captions are reapplied on every language change, so widths and layout follow the new texts.
frmBlocks::frmBlocks(QWidget* parent) : ChildWindow(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmBlocks"));
    chkOpenReport = new QCheckBox(this);
    chkOpenReport->setObjectName(QStringLiteral("chkOpenReport"));
    // The right-to-left direction applies only to this box and leaves the rest of the window
    // unchanged.
    chkOpenReport->setLayoutDirection(Qt::RightToLeft);  // box to the right of its text
    lstBlock = new QListWidget(this);
    lstBlock->setObjectName(QStringLiteral("lstBlock"));
    // FillBlockList puts the blocks in the reader's order.
    lstBlock->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(9.75);
    lstBlock->setFont(f);
    // The filter on the viewport records the row before each press and takes over double-clicks;
    // see eventFilter.
    lstBlock->viewport()->installEventFilter(this);
    cmdAddBlock = new QPushButton(this);
    cmdAddBlock->setObjectName(QStringLiteral("cmdAddBlock"));
    cmdEditBlock = new QPushButton(this);
    cmdEditBlock->setObjectName(QStringLiteral("cmdEditBlock"));
    // Edit stays disabled until lstBlock_Click sees a selected entry.
    cmdEditBlock->setEnabled(false);
    cmdDelBlock = new QPushButton(this);
    cmdDelBlock->setObjectName(QStringLiteral("cmdDelBlock"));

    // These twip places are only the starting layout; layoutControls replaces them once the window
    // has a size.
    PlaceTwips(chkOpenReport, 240, 120, 1575, 195 + 60);
    PlaceTwips(lstBlock, 0, 360, 2295, 1020);
    PlaceTwips(cmdAddBlock, 0, 1560, 735, 375);
    PlaceTwips(cmdEditBlock, 840, 1560, 615, 375);
    PlaceTwips(cmdDelBlock, 1560, 1560, 735, 375);
    resize(Twips(2415), Twips(2400));

    // A click on the entry that is already selected changes no row; it runs
    // the click handler all the same.
    connect(lstBlock, &QListWidget::itemSelectionChanged, this, [this] { lstBlock_Click(); });
    // m_rowBeforePress is recorded in eventFilter before the list handles the press. If the row is
    // unchanged, itemSelectionChanged does not fire, so the handler is called here; when the row
    // did change, only the selection signal calls it, never both.
    connect(lstBlock, &QListWidget::itemPressed, this, [this] {
        if (lstBlock->currentRow() == m_rowBeforePress) lstBlock_Click();
    });
    connect(cmdAddBlock, &QPushButton::clicked, this, &frmBlocks::cmdAddBlock_Click);
    connect(cmdEditBlock, &QPushButton::clicked, this, &frmBlocks::cmdEditBlock_Click);
    connect(cmdDelBlock, &QPushButton::clicked, this, &frmBlocks::cmdDelBlock_Click);
}

void frmBlocks::ApplyCaptions() {
    setWindowTitle(LoadText(1));
    chkOpenReport->setText(LoadText(2));
    cmdAddBlock->setText(LoadText(5));
    cmdDelBlock->setText(LoadText(3));
    cmdEditBlock->setText(LoadText(4));
    // Longer captions need more room than the designed places give.
    const int widest =
        std::max({chkOpenReport->sizeHint().width(), ButtonCaptionWidth(cmdAddBlock),
                  ButtonCaptionWidth(cmdEditBlock), ButtonCaptionWidth(cmdDelBlock)});
    // The result is never below 2100 twips; Form_Load keeps this width when it sets the minimum
    // size.
    setMinimumWidth(std::max(Twips(2100, this), widest));
    layoutControls();
}

void frmBlocks::Form_Load() {
    ApplyCaptions();
    if (QMdiArea* area = FormRegistryArea()) {
        if (QWidget* main = area->window()) setWindowIcon(main->windowIcon());
    }
    // The list and its three buttons stay usable down to this size (wider
    // when the captions need it, see ApplyCaptions).
    setMinimumSize(std::max(minimumWidth(), Twips(2100, this)), Twips(4500, this, true));
    layoutControls();
    FillBlockList(lstBlock);
    // Each hook is checked before the call because it may be unset; the same pattern is used for
    // every hook here.
    if (auto& enable = RecordsWindowHooks().enableBlockCommands) enable(true);
    // With an empty list the report setting is not read and the report is not opened.
    if (lstBlock->count() == 0) return;
    lstBlock->setCurrentRow(0);
    chkOpenReport->setChecked(
        SettingToInt(GetSetting(SettingsRoot::Product, kSettings, kReportOnBlock)) == 1);
    if (chkOpenReport->isChecked())
        if (auto& open = RecordsWindowHooks().openReport) open();
}

void frmBlocks::showEvent(QShowEvent* event) {
    ChildWindow::showEvent(event);
    // Only the first show places the window, so later shows keep any size or place the user gave
    // it.
    if (m_placed) return;
    m_placed = true;
    // Once framed, the window takes a narrow strip along the left edge.
    QMdiSubWindow* sub = SubWindowOf(this);
    QMdiArea* a = FormRegistryArea();
    if (!sub || !a) return;
    sub->setGeometry(0, 0, Twips(kBlocksStripTwips, a), a->viewport()->height());
}

void frmBlocks::layoutControls() {
    // The box ends where the designed place ends, or at the right edge when
    // its caption needs more room; it never starts left of the window.
    const int boxWidth =
        std::min(width(), std::max(Twips(1575, this), chkOpenReport->sizeHint().width()));
    // Example: with a window 150 px wide, a box 140 px wide and 240 twips as 16 px, the left edge
    // is min(16, 10) = 10, so the box moves left until it ends at the right edge.
    const int boxLeft = std::max(0, std::min(Twips(240, this), width() - boxWidth));
    chkOpenReport->setGeometry(boxLeft, chkOpenReport->y(), boxWidth, chkOpenReport->height());

    // The buttons stand side by side as designed while their captions fit
    // there, else one above the other across the whole width.
    QPushButton* buttons[3] = {cmdAddBlock, cmdEditBlock, cmdDelBlock};
    static constexpr int kDesigned[3] = {735, 615, 735};
    int widths[3];
    // The start value is the two 105-twip gaps between the three buttons; each button then adds
    // its designed width or its caption width, whichever is larger.
    int total = 2 * Twips(105, this);
    for (int i = 0; i < 3; ++i) {
        widths[i] = std::max(Twips(kDesigned[i], this), ButtonCaptionWidth(buttons[i]));
        total += widths[i];
    }
    const int buttonHeight = Twips(375, this, true);
    const bool inRow = total <= width();
    // Stacked, the three buttons take three heights plus two 60-twip gaps.
    const int buttonsHeight = inRow ? buttonHeight : 3 * buttonHeight + 2 * Twips(60, this, true);
    const int listTop = Twips(360, this, true);
    // The list takes whatever height is left below its top, above a 165-twip margin and the
    // buttons, and never goes below zero.
    const int listHeight = std::max(0, height() - listTop - Twips(165, this, true) - buttonsHeight);
    lstBlock->setGeometry(0, listTop, width(), listHeight);
    int top = listTop + listHeight + Twips(140, this, true);
    if (inRow) {
        // Add at the left edge, Delete at the right edge, Edit between them.
        const int free = width() - widths[0] - widths[1] - widths[2];
        cmdAddBlock->setGeometry(0, top, widths[0], buttonHeight);
        // Placing Edit at half the free space leaves equal gaps on both sides: with a width of 200
        // and widths 50, 40 and 50, free is 60, Edit spans 80 to 120 and Delete starts at 150,
        // giving two gaps of 30.
        cmdEditBlock->setGeometry(widths[0] + free / 2, top, widths[1], buttonHeight);
        cmdDelBlock->setGeometry(width() - widths[2], top, widths[2], buttonHeight);
        return;
    }
    for (QPushButton* b : buttons) {
        b->setGeometry(0, top, width(), buttonHeight);
        top += buttonHeight + Twips(60, this, true);
    }
}

void frmBlocks::Form_Resize() {
    if (isMinimized()) return;
    // A window shrunk to 900 twips or less is grown back to 1400 twips of content, and layout
    // waits for the resize that follows.
    if (height() <= Twips(900)) {
        if (QMdiSubWindow* sub = SubWindowOf(this))
            sub->resize(sub->width(), sub->height() - height() + Twips(1400));
        else
            resize(width(), Twips(1400));
        return;
    }
    layoutControls();
}

void frmBlocks::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    Form_Resize();
}

bool frmBlocks::eventFilter(QObject* watched, QEvent* event) {
    // The press is not consumed, so the list still handles it and changes the row afterwards.
    if (watched == lstBlock->viewport() && event->type() == QEvent::MouseButtonPress)
        m_rowBeforePress = lstBlock->currentRow();
    if (watched == lstBlock->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        lstBlock_DblClick();
        // Returning true consumes the double-click, so the list's own double-click handling does
        // not run.
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

void frmBlocks::Form_Unload() {
    SaveSetting(SettingsRoot::Product, kSettings, kReportOnBlock,
                chkOpenReport->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (auto& enable = RecordsWindowHooks().enableBlockCommands) enable(false);
    // QuickGraph mode ends with the window, and the hook then shows the new state.
    QuickGraphOn = false;
    if (auto& show = RecordsWindowHooks().showQuickGraphState) show();
}

std::optional<qint64> frmBlocks::SelectedBlockId() const {
    return SelectedItemData(lstBlock);
}

void frmBlocks::lstBlock_Click() {
    const std::optional<qint64> id = SelectedBlockId();
    if (!id) {
        cmdEditBlock->setEnabled(false);
        return;
    }
    cmdEditBlock->setEnabled(true);
    // Outside QuickGraph mode a selection only enables Edit.
    if (!QuickGraphOn) return;
    // In QuickGraph mode only the selected block's graphs stay open.
    for (int i = 0; i < lstBlock->count(); ++i)
        UnloadChildWindow(
            QStringLiteral("G%1").arg(lstBlock->item(i)->data(kItemDataRole).toLongLong()));
    if (auto& open = RecordsWindowHooks().openGraph) open(*id);
}

void frmBlocks::lstBlock_DblClick() {
    if (!SelectedBlockId()) {
        cmdEditBlock->setEnabled(false);
        return;
    }
    cmdEditBlock->setEnabled(true);
    // A double-click on an entry opens the edit dialog for the selected block.
    cmdEditBlock_Click();
}

void frmBlocks::cmdAddBlock_Click() {
    // Mode 0 opens the detail dialog for a new block, mode 1 for the selected block.
    ShowBlockDetailDialog(this, 0);
}

void frmBlocks::cmdEditBlock_Click() {
    if (!SelectedBlockId()) {
        RecordsMessage(this, QMessageBox::Information, QStringLiteral("No block selected"),
                       QStringLiteral("Select a block first!"));
        return;
    }
    ShowBlockDetailDialog(this, 1);
}

void frmBlocks::cmdDelBlock_Click() {
    const std::optional<qint64> id = SelectedBlockId();
    if (!id) {
        RecordsMessage(this, QMessageBox::Information, QStringLiteral("No Block Selected"),
                       QStringLiteral("Select a block first!"));
        return;
    }
    const QString name = lstBlock->selectedItems().first()->text();
    if (!RecordsAskYesNo(
            this, QStringLiteral("Delete"),
            QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral("?")))
        return;
    // Windows tied to the block, and the shared Percep and Report windows, are closed before the
    // row is deleted.
    UnloadChildWindow(QStringLiteral("R%1").arg(*id));
    UnloadChildWindow(QStringLiteral("G%1").arg(*id));
    UnloadChildWindow(QStringLiteral("Percep"));
    UnloadChildWindow(QStringLiteral("Report"));
    try {
        DeleteBlock(DbConnection(), *id);
    } catch (const DbError& e) {
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(),
                       LoadText(1786) + QLatin1Char('\n') + e.message());
        // On a database error the list is left as it was and the block stays selected.
        return;
    }
    // Signals are blocked so that removing the row and clearing the selection do not run
    // lstBlock_Click.
    const QSignalBlocker block(lstBlock);
    for (int i = 0; i < lstBlock->count(); ++i) {
        if (lstBlock->item(i)->data(kItemDataRole).toLongLong() == *id) {
            delete lstBlock->takeItem(i);
            break;
        }
    }
    lstBlock->setCurrentRow(-1);
    lstBlock->clearSelection();
}

void OpenBlocksWindow() {
    OpenChildWindow(kBlockKey, new frmBlocks);
}

std::optional<qint64> CurrentBlockId() {
    auto* w = qobject_cast<frmBlocks*>(FindChildWindow(kBlockKey));
    // Gives no id when no window is open under the "Block" key or when nothing in it is selected.
    return w ? w->SelectedBlockId() : std::nullopt;
}

}  // namespace tilm
