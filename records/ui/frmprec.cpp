/*
 * Shows one season in a child window: a read-only day table backed by PercepDaysModel and a
 * one-row strip of totals for a chosen period. SetupForm takes the season from the active database
 * path and today, sets both date pickers to it, loads the day table and sizes its block columns,
 * then fills the totals for the pickers' period. Add/Edit or a double click opens one reused
 * frmEditPrec modally on the current row and then re-reads only that row from the database; the
 * totals are recomputed only by SetupForm and Reload. A database error is shown as a message and
 * ends the step it occurred in.
 */
#include "frmprec.h"
#include "twips.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "clock.h"
#include "formregistry.h"
#include "frmdayedit.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "percep.h"
#include "percepmodel.h"
#include "usersettings.h"

namespace tilm {

namespace {
void reportDbError(const DbError& e) {
    ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
}
}  // namespace

frmPrec::frmPrec(QWidget* parent) : ChildWindow(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmPrec"));
    auto* top = new QVBoxLayout(this);

    m_model = new PercepDaysModel(this);
    msfDataGrid = new QTableView(this);
    msfDataGrid->setObjectName(QStringLiteral("msfDataGrid"));
    msfDataGrid->setModel(m_model);
    msfDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msfDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    msfDataGrid->verticalHeader()->setVisible(false);
    // Row height is the font height plus 6 pixels.
    msfDataGrid->verticalHeader()->setDefaultSectionSize(msfDataGrid->fontMetrics().height() + 6);
    top->addWidget(msfDataGrid, 1);

    cmdAddEdit = new QPushButton(this);
    cmdAddEdit->setObjectName(QStringLiteral("cmdAddEdit"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(cmdAddEdit);
    addRow->addStretch();
    top->addLayout(addRow);

    frmTotals = new QGroupBox(this);
    frmTotals->setObjectName(QStringLiteral("frmTotals"));
    auto* totals = new QVBoxLayout(frmTotals);
    auto* period = new QHBoxLayout;
    Label1 = new QLabel(frmTotals);
    dtpPrecFrom = new QDateEdit(frmTotals);
    dtpPrecFrom->setObjectName(QStringLiteral("dtpPrecFrom"));
    dtpPrecFrom->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpPrecFrom->setCalendarPopup(true);
    Label1->setBuddy(dtpPrecFrom);
    Label2 = new QLabel(QStringLiteral("To"), frmTotals);
    dtpPrecTo = new QDateEdit(frmTotals);
    dtpPrecTo->setObjectName(QStringLiteral("dtpPrecTo"));
    dtpPrecTo->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpPrecTo->setCalendarPopup(true);
    Label2->setBuddy(dtpPrecTo);
    cmdReload = new QPushButton(frmTotals);
    cmdReload->setObjectName(QStringLiteral("cmdReload"));
    period->addWidget(Label1);
    period->addWidget(dtpPrecFrom);
    period->addWidget(Label2);
    period->addWidget(dtpPrecTo);
    period->addWidget(cmdReload);
    period->addStretch();
    totals->addLayout(period);
    // Starts as one cell; LoadPrecGrid sets the real column count from the model's headers.
    msfSumGrid = new QTableWidget(1, 1, frmTotals);
    msfSumGrid->setObjectName(QStringLiteral("msfSumGrid"));
    msfSumGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msfSumGrid->verticalHeader()->setVisible(false);
    // Fixed height for the header, one text row with 14 pixels of padding and a horizontal scroll
    // bar, so the strip never grows with the window.
    msfSumGrid->setFixedHeight(msfSumGrid->horizontalHeader()->sizeHint().height() +
                               msfSumGrid->fontMetrics().height() + 14 +
                               msfSumGrid->horizontalScrollBar()->sizeHint().height());
    totals->addWidget(msfSumGrid);
    top->addWidget(frmTotals);

    connect(cmdAddEdit, &QPushButton::clicked, this, &frmPrec::cmdAddEdit_Click);
    connect(cmdReload, &QPushButton::clicked, this, &frmPrec::cmdReload_Click);
    connect(msfDataGrid, &QAbstractItemView::doubleClicked, this, &frmPrec::EditSelectedDay);
    // This English title is replaced by the translated one when Form_Load runs ApplyCaptions.
    setWindowTitle(QStringLiteral("Precipitation Readings"));
}

int frmPrec::twips(int t) const { return Twips(t, this); }

void frmPrec::ApplyCaptions() {
    setWindowTitle(LoadText(38));
    cmdAddEdit->setText(LoadText(43));
    cmdReload->setText(LoadText(276));
    frmTotals->setTitle(LoadText(39));
    Label1->setText(LoadText(42));
}

void frmPrec::Form_Load() {
    ApplyCaptions();
    // The grid and the buttons stay usable down to this size.
    setMinimumSize(Twips(7500, this), Twips(6000, this, true));
    if (QWidget* main = QApplication::activeWindow()) setWindowIcon(main->windowIcon());
    SetupForm();
    // The latest day in view and current.
    if (m_model->rowCount() > 0) {
        const QModelIndex last =
            m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1);
        msfDataGrid->setCurrentIndex(last);
        msfDataGrid->scrollTo(last);
    }
}

void frmPrec::showEvent(QShowEvent* event) {
    ChildWindow::showEvent(event);
    // Placement beside the blocks window happens only on the first show; later shows leave the
    // window where the user put it.
    if (m_placed) return;
    m_placed = true;
    PlaceBesideBlocksWindow(this, 4000);
    // Repeats the scroll made in Form_Load now that the window has been shown and placed.
    if (const QModelIndex current = msfDataGrid->currentIndex(); current.isValid())
        msfDataGrid->scrollTo(current);
}

void frmPrec::Form_Unload() {}

void frmPrec::SetupForm() {
    const SeasonRange season = SeasonForFile(ActiveDatabasePath(), Today());
    // The user is told when the file name gave no season year; the returned range is still used.
    if (!season.nameGaveYear)
        ShowUserMessage(MessageIcon::Information, SeasonYearMessageTitle(),
                        SeasonYearMessageText());
    SeasonFirst = season.first;
    SeasonLast = season.last;
    dtpPrecFrom->setDate(SeasonFirst);
    dtpPrecTo->setDate(SeasonLast);
    LoadPrecGrid();
    LoadPrecTotals();
}

int frmPrec::blockColumnWidth(const QString& heading) const {
    const int text = msfDataGrid->horizontalHeader()->fontMetrics().horizontalAdvance(heading);
    // Heading width plus a 100-twip margin, but never below 600 twips: a 700-twip heading gives
    // 800, a 400-twip heading gives 600.
    return text >= twips(600) ? text + twips(100) : twips(600);
}

void frmPrec::LoadPrecGrid() {
    try {
        m_model->LoadPrecGrid(DbConnection(), SeasonFirst, SeasonLast);
    } catch (const DbError& e) {
        // On failure the table and the totals strip keep their previous content.
        reportDbError(e);
        return;
    }
    const QStringList headers = m_model->headers();
    // The totals strip drops the first header, so data column c lines up with strip column c-1:
    // headers [h0, h1, A, B] give strip headers [h1, A, B]. Columns 0 and 1 keep their default
    // width; block columns start at 2.
    const QStringList sumHeaders = headers.mid(1);
    // clear() removes the old totals as well, so LoadPrecTotals must follow to refill the strip.
    msfSumGrid->clear();
    msfSumGrid->setColumnCount(int(sumHeaders.size()));
    msfSumGrid->setRowCount(1);
    msfSumGrid->setHorizontalHeaderLabels(sumHeaders);
    for (int c = 2; c < headers.size(); ++c) {
        const int width = blockColumnWidth(headers[c]);
        msfDataGrid->setColumnWidth(c, width);
        msfSumGrid->setColumnWidth(c - 1, width);
    }
}

void frmPrec::LoadPrecTotals() {
    std::vector<std::optional<double>> sums;
    try {
        // The period comes from the pickers, not from the season range used for the table.
        sums =
            PercepTotals(DbConnection(), m_model->blocks(), dtpPrecFrom->date(), dtpPrecTo->date());
    } catch (const DbError& e) {
        reportDbError(e);
        return;
    }
    // Painting is held off while the cells are replaced so the strip repaints once.
    msfSumGrid->setUpdatesEnabled(false);
    // Stops at the shorter of the sums and the strip's columns, so a mismatch in counts leaves the
    // extra cells or values unused.
    for (int c = 0; c < int(sums.size()) && c < msfSumGrid->columnCount(); ++c)
        msfSumGrid->setItem(
            0, c, new QTableWidgetItem(PercepNumberText(sums[size_t(c)], QStringLiteral("0"))));
    msfSumGrid->setUpdatesEnabled(true);
}

void frmPrec::cmdReload_Click() {
    LoadPrecTotals();
}

void frmPrec::cmdAddEdit_Click() {
    EditSelectedDay();
}

void frmPrec::EditSelectedDay() {
    const QModelIndex current = msfDataGrid->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    // Created on first use as a child of this window and reused for every later edit.
    if (!m_editor) m_editor = new frmEditPrec(this);
    try {
        // SetupforEdit parses its argument as yyyy/MM/dd, so the text from SlashDate must be in
        // that form.
        m_editor->SetupforEdit(SlashDate(m_model->day(row)));
        showEditor(*m_editor);
        // exec blocks until the editor closes; the row is re-read whether the day was saved or
        // cancelled.
        m_model->RefreshDayRow(DbConnection(), row);
    } catch (const DbError& e) {
        reportDbError(e);
    }
}

void frmPrec::showEditor(frmEditPrec& editor) {
    // Virtual so a subclass can replace the blocking exec call.
    editor.exec();
}

void OpenSeasonTable() {
    OpenChildWindow(QStringLiteral("Percep"), new frmPrec);
}

}  // namespace tilm
