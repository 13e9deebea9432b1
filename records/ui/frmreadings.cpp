/*
 * A child window that lists the stored readings of one block's profile over a period that ends at
 * a chosen date. SetupForm reads the block id from the window tag, gives up to three profile
 * buttons the profile ids and chooses the first profile. Choosing a profile reads its reading date
 * bounds, sets the period end and the two warning frames, and loads rows into the ReadingsModel
 * through LoadReadings. The period length comes from the days-back buttons or a custom prompt.
 * Reload, Left and Right move the period end within those bounds and reload. Edit runs the reused
 * frmEditReading; Delete and Copy act on the selected rows. Database errors are caught and shown.
 */
#include "frmreadings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "checkedinputdialog.h"
#include "clock.h"
#include "dbsettings.h"
#include "formregistry.h"
#include "frmreadingedit.h"
#include "headerfit.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "readingsgrid.h"
#include "readingsmodel.h"
#include "sensortables.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {
void reportDbError(const DbError& e) {
    ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
}

// Dark red, word-wrapped text, so a long warning wraps instead of widening the fixed-width left
// column.
QLabel* warningLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    l->setPalette(p);
    return l;
}

// The style sheet colours only the frame's title red, not its contents.
QGroupBox* warningFrame(const QString& objectName, QWidget* parent) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(objectName);
    g->setStyleSheet(QStringLiteral("QGroupBox::title { color: red; }"));
    return g;
}
}  // namespace

frmReadings::frmReadings(QWidget* parent) : ChildWindow(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmReadings"));
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* settings = new QVBoxLayout(Frame2);
    auto* profiles = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        // The caption is only a placeholder. SetupForm replaces it with a profile id, and
        // chosenProfile and optProfile_Click read that text back as the number.
        optProfile[size_t(i)] = new QRadioButton(QStringLiteral("Profile %1").arg(i + 1), Frame2);
        optProfile[size_t(i)]->setObjectName(QStringLiteral("optProfile%1").arg(i));
        profiles->addButton(optProfile[size_t(i)], i);
        settings->addWidget(optProfile[size_t(i)]);
        connect(optProfile[size_t(i)], &QRadioButton::clicked, this,
                [this, i] { optProfile_Click(i); });
    }
    dtpTo = new QDateEdit(Frame2);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    dtpTo->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpTo->setCalendarPopup(true);
    settings->addWidget(dtpTo);
    cmdReload = new QPushButton(Frame2);
    cmdReload->setObjectName(QStringLiteral("cmdReload"));
    settings->addWidget(cmdReload);
    auto* moves = new QHBoxLayout;
    cmdLeft = new QPushButton(Frame2);
    cmdLeft->setObjectName(QStringLiteral("cmdLeft"));
    cmdRight = new QPushButton(Frame2);
    cmdRight->setObjectName(QStringLiteral("cmdRight"));
    moves->addWidget(cmdLeft);
    moves->addWidget(cmdRight);
    settings->addLayout(moves);

    frameDaysBack = new QGroupBox(Frame2);
    frameDaysBack->setObjectName(QStringLiteral("frameDaysBack"));
    auto* days = new QVBoxLayout(frameDaysBack);
    auto* periods = new QButtonGroup(this);
    // The first three captions are the window lengths in days; optDaysBack_Click reads them as
    // numbers. ApplyCaptions replaces the fourth caption, and that button opens the custom prompt.
    const char* periodTexts[] = {"1", "7", "30", "Custom"};
    for (int i = 0; i < 4; ++i) {
        optDaysBack[size_t(i)] =
            new QRadioButton(QString::fromLatin1(periodTexts[i]), frameDaysBack);
        optDaysBack[size_t(i)]->setObjectName(QStringLiteral("optDaysBack%1").arg(i));
        periods->addButton(optDaysBack[size_t(i)], i);
        days->addWidget(optDaysBack[size_t(i)]);
        connect(optDaysBack[size_t(i)], &QRadioButton::clicked, this,
                [this, i] { optDaysBack_Click(i); });
    }
    settings->addWidget(frameDaysBack);
    cmdEdit = new QPushButton(Frame2);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdDelete = new QPushButton(Frame2);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdCopy = new QPushButton(Frame2);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    settings->addWidget(cmdEdit);
    settings->addWidget(cmdDelete);
    settings->addWidget(cmdCopy);
    settings->addStretch();
    left->addWidget(Frame2, 1);

    frmBattLevel = warningFrame(QStringLiteral("frmBattLevel"), this);
    Label1 = warningLabel(QStringLiteral("WARNING - Low battery level on probe"), frmBattLevel);
    Label1->setObjectName(QStringLiteral("Label1"));
    (new QVBoxLayout(frmBattLevel))->addWidget(Label1);
    frmOldData = warningFrame(QStringLiteral("frmOldData"), this);
    frmOldData->setTitle(QStringLiteral("Old Data"));
    Label2 = warningLabel(QStringLiteral("WARNING - Probe data is older than 2 weeks"), frmOldData);
    Label2->setObjectName(QStringLiteral("Label2"));
    (new QVBoxLayout(frmOldData))->addWidget(Label2);
    left->addWidget(frmBattLevel);
    left->addWidget(frmOldData);

    m_leftColumn = new QWidget(this);
    m_leftColumn->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    // Only the starting width; fitLeftColumn may widen it once captions are known.
    m_leftColumn->setFixedWidth(twips(1575) + 20);
    top->addWidget(m_leftColumn);

    m_model = new ReadingsModel(this);
    msfDataGrid = new QTableView(this);
    msfDataGrid->setObjectName(QStringLiteral("msfDataGrid"));
    msfDataGrid->setModel(m_model);
    msfDataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    msfDataGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    msfDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msfDataGrid->setWordWrap(false);
    msfDataGrid->verticalHeader()->setDefaultSectionSize(msfDataGrid->fontMetrics().height() + 6);
    msfDataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    msfDataGrid->verticalHeader()->setVisible(false);
    msfDataGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter catch Ctrl+C on the grid.
    msfDataGrid->installEventFilter(this);
    top->addWidget(msfDataGrid, 1);

    m_popup = new QMenu(this);
    // The menu's only action. ApplyCaptions relabels it as the first action when the language
    // changes.
    QAction* copy = m_popup->addAction(LoadText(103));
    connect(copy, &QAction::triggered, this, &frmReadings::mnuCopy_Click);
    connect(msfDataGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_popup->popup(msfDataGrid->viewport()->mapToGlobal(pos));
    });
    // A double-click acts like Edit on the current row and does nothing while no profile is
    // chosen.
    connect(msfDataGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (const auto p = chosenProfile()) EditSelectedReading(*p);
    });
    connect(cmdReload, &QPushButton::clicked, this, &frmReadings::cmdReload_Click);
    connect(cmdLeft, &QPushButton::clicked, this, &frmReadings::cmdLeft_Click);
    connect(cmdRight, &QPushButton::clicked, this, &frmReadings::cmdRight_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmReadings::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmReadings::cmdDelete_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmReadings::cmdCopy_Click);

    setWindowTitle(QStringLiteral("Data Readings"));
}

frmReadings::~frmReadings() = default;

// Converts a length in twips to pixels for this window's screen.
int frmReadings::twips(int t) const {
    return Twips(t, this);
}

void frmReadings::Form_Load() {
    ApplyCaptions();
    // The period frame, the grid and the buttons stay usable down to this size.
    setMinimumSize(Twips(9000, this), Twips(6000, this, true));
    if (QWidget* main = QApplication::activeWindow()) setWindowIcon(main->windowIcon());
}

// Placement happens on the first show only, so later shows keep where the user moved the window.
void frmReadings::showEvent(QShowEvent* event) {
    ChildWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    PlaceBesideBlocksWindow(this, 4000);
}

void frmReadings::Form_Unload() {
    m_model->clear();
}

void frmReadings::ApplyCaptions() {
    setWindowTitle(LoadText(177));
    Frame2->setTitle(LoadText(182));
    cmdReload->setText(LoadText(183));
    cmdLeft->setText(LoadText(187));
    cmdRight->setText(LoadText(188));
    frameDaysBack->setTitle(LoadText(184));
    optDaysBack[3]->setText(LoadText(185));
    cmdEdit->setText(LoadText(4));
    cmdDelete->setText(LoadText(3));
    cmdCopy->setText(LoadText(103));
    frmBattLevel->setTitle(LoadText(180));
    // Guards against a menu without actions before relabelling the copy entry.
    if (!m_popup->actions().isEmpty()) m_popup->actions().first()->setText(LoadText(103));
    fitLeftColumn();
}

void frmReadings::fitLeftColumn() {
    // The designed width, or more when the captions of the settings column
    // need it. The warning labels wrap and never widen it.
    // The buttons as narrow as their captions allow: the style's wider
    // default minimum would widen the column for short captions too.
    for (QPushButton* b : {cmdReload, cmdLeft, cmdRight, cmdEdit, cmdDelete, cmdCopy})
        b->setMinimumWidth(ButtonCaptionWidth(b));
    // Starts from the width the settings frame asks for. Each warning frame's title width plus 16
    // and the frame's side margins can raise it; e.g. a 150-pixel title with margins of 9 and 9
    // needs 184. The result is never below the designed twips(1575) + 20.
    int need = Frame2->minimumSizeHint().width();
    for (QGroupBox* frame : {frmBattLevel, frmOldData}) {
        const QMargins m = frame->contentsMargins();
        need = std::max(need, frame->fontMetrics().horizontalAdvance(frame->title()) + 16 +
                                  m.left() + m.right());
    }
    m_leftColumn->setFixedWidth(std::max(twips(1575) + 20, need));
}

void frmReadings::SetupForm() {
    // While SettingUp is true, optDaysBack_Click ignores calls. It is cleared on both the normal
    // and the failing path.
    SettingUp = true;
    try {
        // The tag is "R" followed by the block id, as OpenReadingsWindow builds it: "R12" gives
        // block 12.
        BlockId = tag().mid(1).toLongLong();
        SqliteDb& db = DbConnection();
        setWindowTitle(LoadText(2200).arg(BlockDescription(db, BlockId)));

        const QDate today = Today();
        dtpTo->setDate(today);
        WindowDays = DaysBack;
        DateFrom = PeriodStart(today, WindowDays);
        DateTo = dtpTo->date();
        // Maps the saved DaysBack to a button: 1, 7 and 30 check buttons 0, 1 and 2. Any other
        // value, e.g. 14, checks the Custom button.
        const int period = DaysBack == 1 ? 0 : DaysBack == 7 ? 1 : DaysBack == 30 ? 2 : 3;
        optDaysBack[size_t(period)]->setChecked(true);

        // No profile is chosen until one is shown again.
        optProfile[0]->group()->setExclusive(false);
        for (QRadioButton* o : optProfile) {
            o->setChecked(false);
            o->setVisible(false);
            o->setEnabled(false);
        }
        optProfile[0]->group()->setExclusive(true);
        frmBattLevel->setVisible(false);
        frmOldData->setVisible(false);
        m_model->clear();
        cmdDelete->setEnabled(false);

        const std::vector<qint64> profiles = BlockProfileIds(db, BlockId);
        // At most three profiles get a button; any further profile ids are not shown.
        for (size_t n = 0; n < profiles.size() && n < optProfile.size(); ++n) {
            optProfile[n]->setText(QString::number(profiles[n]));
            optProfile[n]->setVisible(true);
            optProfile[n]->setEnabled(true);
        }
        fitLeftColumn();
        SettingUp = false;
        if (!profiles.empty()) {
            // setChecked does not emit clicked, so the first profile is loaded by calling the
            // handler directly, after SettingUp is cleared.
            optProfile[0]->setChecked(true);
            optProfile_Click(0);
        }
    } catch (const DbError& e) {
        SettingUp = false;
        reportDbError(e);
    }
}

std::optional<qint64> frmReadings::chosenProfile() const {
    // The checked button's text is parsed as the profile id. With none checked there is no
    // profile, and Edit, Delete, double-click and reload do nothing.
    for (QRadioButton* o : optProfile)
        if (o->isChecked()) return SettingToInt(o->text());
    return std::nullopt;
}

void frmReadings::setPeriodEnd(const QDate& date) {
    dtpTo->setDate(date);
}

void frmReadings::optProfile_Click(int index) {
    if (index < 0 || index >= int(optProfile.size())) return;
    const qint64 profile = SettingToInt(optProfile[size_t(index)]->text());
    try {
        SqliteDb& db = DbConnection();
        const QDate today = Today();
        // The bounds are kept in Bounds because Reload, Left and Right later clamp and step the
        // period end against them.
        Bounds = ReadReadingDateBounds(db, profile, today);
        setPeriodEnd(InitialPeriodEnd(Bounds, today));
        frmBattLevel->setVisible(LowBatteryWarning(db, profile, MinBattWarningThreshold()));
        frmOldData->setVisible(OldDataWarning(Bounds.last, today));
        LoadReadings(profile);
    } catch (const DbError& e) {
        // On failure the grid is emptied, so the previous profile's rows are not left under the
        // new choice.
        clearGrid();
        reportDbError(e);
    }
}

void frmReadings::optDaysBack_Click(int index) {
    if (SettingUp || index < 0 || index > 3) return;
    if (index < 3) {
        // For buttons 0 to 2 the caption text is the length, e.g. "30" gives 30 days.
        WindowDays = optDaysBack[size_t(index)]->text().toInt();
    } else {
        // The prompt names the current period end, so the days count backwards from that date.
        const QString prompt = QStringLiteral("Number of days before ") + SlashDate(dtpTo->date()) +
                               QStringLiteral(" : ");
        const auto check = PeriodAnswerCheck(prompt);
        // The suggested answer is the saved DaysBack, not the current WindowDays.
        const std::optional<QString> answer = askCustomDays(
            prompt, QStringLiteral("Enquiry Period"), QString::number(DaysBack), check);
        // Cancel, an answer without a number and 0 leave the period as it is.
        const NumberAnswer a = answer ? ParsePeriodAnswer(*answer) : NumberAnswer{};
        if (a.outcome == NumberAnswer::Outcome::Refused) {
            // The warning shows the same check text the prompt used to judge the answer.
            ShowUserMessage(MessageIcon::Warning, QStringLiteral("Enquiry Period"), check(*answer));
            return;
        }
        if (a.outcome != NumberAnswer::Outcome::Set) return;
        WindowDays = int(a.value);
    }
    // A reload applies the new length and keeps the period end within Bounds.
    cmdReload_Click();
}

void frmReadings::reloadChosenProfile() {
    if (const auto p = chosenProfile()) LoadReadings(*p);
}

void frmReadings::cmdReload_Click() {
    // ReloadPeriodEnd may move the picker's date against Bounds before reloading.
    setPeriodEnd(ReloadPeriodEnd(dtpTo->date(), Bounds));
    reloadChosenProfile();
}

void frmReadings::cmdLeft_Click() {
    // LeftPeriodEnd and RightPeriodEnd give no date when the period cannot move. Then neither the
    // picker nor the grid changes.
    if (const auto d = LeftPeriodEnd(dtpTo->date(), Bounds)) {
        setPeriodEnd(*d);
        reloadChosenProfile();
    }
}

void frmReadings::cmdRight_Click() {
    if (const auto d = RightPeriodEnd(dtpTo->date(), Bounds)) {
        setPeriodEnd(*d);
        reloadChosenProfile();
    }
}

void frmReadings::LoadReadings(qint64 profileId) {
    // The period runs back WindowDays from the picker's date, through PeriodStart.
    DateTo = dtpTo->date();
    DateFrom = PeriodStart(DateTo, WindowDays);
    try {
        const int rows =
            m_model->LoadReadings(DbConnection(), profileId, BlockId, DateFrom, DateTo);
        // Delete is enabled only when the period holds rows.
        cmdDelete->setEnabled(rows > 0);
        const ReadingsGridLayout& l = m_model->layout();
        // Column positions follow the sensor count n: besides column 1, columns 2n+4 and 2n+5 get
        // fixed widths, e.g. columns 12 and 13 with 4 sensors. WidenColumnsToHeaders then widens
        // any column whose header needs more.
        msfDataGrid->setColumnWidth(1, twips(1000));
        msfDataGrid->setColumnWidth(2 * l.sensorCount + 4, twips(1200));
        msfDataGrid->setColumnWidth(2 * l.sensorCount + 5, twips(1700));
        WidenColumnsToHeaders(msfDataGrid);
        if (rows > 0) msfDataGrid->setCurrentIndex(m_model->index(0, 0));
    } catch (const DbError& e) {
        clearGrid();
        reportDbError(e);
    }
}

void frmReadings::clearGrid() {
    // No rows of a profile other than the chosen one stay in view.
    m_model->clear();
    cmdDelete->setEnabled(false);
}

// Returns the lowest and highest selected row, or the current row on both ends when nothing is
// selected, e.g. rows 3 to 5 selected give (3, 5). With no current index there is no range.
std::optional<std::pair<int, int>> frmReadings::selectedRows() const {
    const QModelIndex current = msfDataGrid->currentIndex();
    if (!current.isValid()) return std::nullopt;
    int first = current.row(), last = current.row();
    if (const QItemSelectionModel* s = msfDataGrid->selectionModel(); s && s->hasSelection()) {
        const QModelIndexList rows = s->selectedRows();
        if (!rows.isEmpty()) {
            first = last = rows.first().row();
            for (const QModelIndex& i : rows) {
                first = std::min(first, i.row());
                last = std::max(last, i.row());
            }
        }
    }
    return std::make_pair(first, last);
}

void frmReadings::mnuCopy_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is emptied first, so an empty selection or a failed copy leaves no earlier
    // text behind.
    clipboard->clear();
    const auto rows = selectedRows();
    if (!rows) return;
    try {
        clipboard->setText(m_model->copyText(rows->first, rows->second));
    } catch (const DbError& e) {
        reportDbError(e);
    }
}

void frmReadings::cmdCopy_Click() {
    mnuCopy_Click();
}

void frmReadings::cmdEdit_Click() {
    if (const auto p = chosenProfile()) EditSelectedReading(*p);
}

void frmReadings::EditSelectedReading(qint64 profileId) {
    const QModelIndex current = msfDataGrid->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    // The editor is created once, owned by this window, and reused for every later edit.
    if (!m_editor) m_editor = new frmEditReading(this);
    try {
        m_editor->SetupforEdit(m_model->readingId(row), profileId);
        showEditor(*m_editor);
        // The row is read again after the editor closes, whether the reading was saved or not.
        m_model->RefreshReadingRow(row);
    } catch (const DbError& e) {
        reportDbError(e);
    }
}

void frmReadings::cmdDelete_Click() {
    if (!confirmDelete()) return;
    // The confirmation comes first, and a profile must still be chosen after it.
    if (const auto p = chosenProfile()) DeleteSelectedReadings(*p);
}

void frmReadings::DeleteSelectedReadings(qint64 profileId) {
    const auto rows = selectedRows();
    // Deletes only when the chosen profile is the one whose rows the model holds.
    if (!rows || profileId != m_model->profileId()) return;
    try {
        m_model->DeleteReadingRows(rows->first, rows->second);
        // The row that takes the current place is the one the next command
        // works on: show it selected.
        const QModelIndex current = msfDataGrid->currentIndex();
        if (current.isValid())
            msfDataGrid->selectionModel()->select(
                current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } catch (const DbError& e) {
        reportDbError(e);
    }
}

// Only a Yes answer counts as confirmation.
bool frmReadings::confirmDelete() {
    return QMessageBox::question(this, QStringLiteral("Delete of selected records!"),
                                 QStringLiteral("Are you sure want to delete these records?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> frmReadings::askCustomDays(
    const QString& prompt, const QString& title, const QString& defaultAnswer,
    const std::function<QString(const QString&)>& check) {
    const QString answer = AskCheckedText(this, title, prompt, defaultAnswer, check);
    // A null string from the dialog counts as cancel.
    if (answer.isNull()) return std::nullopt;
    return answer;
}

void frmReadings::showEditor(frmEditReading& editor) {
    // exec blocks until the editor is closed, so EditSelectedReading refreshes the row only
    // afterwards.
    editor.exec();
}

bool frmReadings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == msfDataGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Shift, Control and Alt are compared: Ctrl+C copies and the key press is consumed,
        // but Ctrl+Shift+C reaches the grid unchanged.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_C && mods == Qt::ControlModifier) {
            mnuCopy_Click();
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void OpenReadingsWindow(qint64 blockId) {
    // Block 12 gives the key "R12", which SetupForm parses back into BlockId. SetupForm runs on
    // every call, so the window is refilled each time it is opened.
    const QString key = QStringLiteral("R%1").arg(blockId);
    OpenChildWindow(key, new frmReadings);
    if (ChildWindow* w = FindChildWindow(key)) w->SetupForm();
}

}  // namespace tilm
