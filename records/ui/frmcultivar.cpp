/*
 * Runs the modal cultivar dialog: a list of cultivars on the left and, on the right, a description
 * with one row per stage holding a name, a start date, a Full value and a Refill value. m_current
 * holds the number of the cultivar being edited, or -1 while a new one is being entered;
 * cmdEdit_Click loads a cultivar into the form and sets it, cmdAdd_Click and a delete reset it,
 * and a save stores the number SaveCultivar returns. The save sends the form through
 * ValidateCultivar first and stops with a message and focus on the field at fault. A cultivar that
 * IsProtectedCultivar accepts cannot be deleted and its description cannot be edited.
 */
#include "frmcultivar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "clock.h"
#include "filllists.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "recordshooks.h"
#include "recordswindows.h"
#include "season.h"
#include "sensortables.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Uses the stored season start when it is valid, otherwise the start computed for today's date.
QDate seasonStartDate() {
    const QDateTime start = SeasonStart();
    return start.isValid() ? start.date() : ComputeSeasonDates(Today()).seasonStart.date();
}
}  // namespace

frmCultivar::frmCultivar(QWidget* parent) : QDialog(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmCultivar"));
    // The fixed-size hint together with the SetFixedSize layout keeps the dialog at the size of
    // its contents.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    lstCultivar = new QListWidget;
    lstCultivar->setObjectName(QStringLiteral("lstCultivar"));
    lstCultivar->setAccessibleName(LoadText(2228));
    cmdAdd = new QPushButton;
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdEdit = new QPushButton;
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdDelete = new QPushButton;
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    auto* left = new QVBoxLayout;
    left->addWidget(lstCultivar, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    left->addLayout(buttons);

    auto* grid = new QGridLayout;
    lblCultivarDesc = new QLabel(QStringLiteral("Cultivar Description"));
    lblCultivarDesc->setObjectName(QStringLiteral("lblCultivarDesc"));
    txtCultivarDesc = new QLineEdit;
    txtCultivarDesc->setObjectName(QStringLiteral("txtCultivarDesc"));
    txtCultivarDesc->setMaxLength(100);
    lblCultivarDesc->setBuddy(txtCultivarDesc);
    grid->addWidget(lblCultivarDesc, 0, 0);
    grid->addWidget(txtCultivarDesc, 0, 1, 1, 3);
    for (int c = 0; c < 4; ++c) {
        lblCultivar[c] = new QLabel;
        lblCultivar[c]->setObjectName(QStringLiteral("lblCultivar_%1").arg(c));
        lblCultivar[c]->setAlignment(Qt::AlignCenter);
        grid->addWidget(lblCultivar[c], 1, c);
    }
    // Stage widgets are indexed from 1; stage k sits on grid row k + 1, below the description row
    // and the header row.
    for (int k = 1; k <= kCultivarStages; ++k) {
        txtCultivar[k] = new QLineEdit;
        txtCultivar[k]->setObjectName(QStringLiteral("txtCultivar_%1").arg(k));
        txtCultivar[k]->setMaxLength(100);
        txtCultivar[k]->setAccessibleName(LoadText(2229).arg(k));
        dtpStartDate[k] = new QDateEdit;
        dtpStartDate[k]->setObjectName(QStringLiteral("dtpStartDate_%1").arg(k));
        dtpStartDate[k]->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        dtpStartDate[k]->setCalendarPopup(true);
        dtpStartDate[k]->setAccessibleName(LoadText(2230).arg(k));
        txtFull[k] = new QLineEdit;
        txtFull[k]->setObjectName(QStringLiteral("txtFull_%1").arg(k));
        txtFull[k]->setAlignment(Qt::AlignCenter);
        txtFull[k]->setAccessibleName(LoadText(2231).arg(k));
        txtRefill[k] = new QLineEdit;
        txtRefill[k]->setObjectName(QStringLiteral("txtRefill_%1").arg(k));
        txtRefill[k]->setAlignment(Qt::AlignCenter);
        txtRefill[k]->setAccessibleName(LoadText(2232).arg(k));
        grid->addWidget(txtCultivar[k], k + 1, 0);
        grid->addWidget(dtpStartDate[k], k + 1, 1);
        grid->addWidget(txtFull[k], k + 1, 2);
        grid->addWidget(txtRefill[k], k + 1, 3);
    }
    cmdSave = new QPushButton;
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdSave->setAutoDefault(true);
    // Save goes in the last column, on the row below the last stage.
    grid->addWidget(cmdSave, kCultivarStages + 2, 3);

    auto* outer = new QHBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border
    outer->addLayout(left);
    outer->addLayout(grid, 1);

    // Both signals load the entry: a click also covers clicking the entry that is already
    // selected, and the selection signal covers keyboard moves. It is skipped when the selection
    // becomes empty.
    connect(lstCultivar, &QListWidget::itemClicked, this, [this] { lstCultivar_Click(); });
    connect(lstCultivar, &QListWidget::itemSelectionChanged, this, [this] {
        if (!lstCultivar->selectedItems().isEmpty()) lstCultivar_Click();
    });
    connect(cmdAdd, &QPushButton::clicked, this, &frmCultivar::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmCultivar::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmCultivar::cmdDelete_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmCultivar::cmdSave_Click);
}

void frmCultivar::ApplyCaptions() {
    setWindowTitle(LoadText(65));
    cmdAdd->setText(LoadText(5));
    cmdDelete->setText(LoadText(3));
    cmdEdit->setText(LoadText(4));
    cmdSave->setText(LoadText(34));
    const int ids[4] = {213, 212, 203, 202};
    for (int c = 0; c < 4; ++c) lblCultivar[c]->setText(LoadText(ids[c]));
}

void frmCultivar::ClearCultivarForm() {
    txtCultivarDesc->clear();
    // Stage k takes starts[k - 1] as its default start date, counted from the season start.
    const auto starts = DefaultStageStarts(seasonStartDate());
    for (int k = 1; k <= kCultivarStages; ++k) {
        txtCultivar[k]->clear();
        // A new stage starts with Full 0 and Refill 100.
        txtFull[k]->setText(QStringLiteral("0"));
        txtRefill[k]->setText(QStringLiteral("100"));
        dtpStartDate[k]->setDate(starts[k - 1]);
    }
}

void frmCultivar::Form_Load() {
    ApplyCaptions();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        setWindowIcon(main->windowIcon());
    m_current = -1;
    txtCultivarDesc->setEnabled(true);
    ClearCultivarForm();
    FillCultivarList(lstCultivar);
    if (lstCultivar->count() > 0) {
        // Blocking signals keeps the selection change from loading the cultivar a first time
        // before the explicit cmdEdit_Click below.
        const QSignalBlocker block(lstCultivar);
        lstCultivar->setCurrentRow(0);
        lstCultivar->item(0)->setSelected(true);
        cmdEdit_Click();
    }
}

void frmCultivar::lstCultivar_Click() {
    cmdEdit_Click();
}

void frmCultivar::cmdEdit_Click() {
    const std::optional<qint64> no = SelectedItemData(lstCultivar);
    if (!no) {
        RecordsMessage(this, QMessageBox::Information, QStringLiteral("No Cultivar Selected"),
                       QStringLiteral("Select a Cultivar first!"));
        return;
    }
    // The form is cleared first, so stages the database does not return, and stages without a
    // valid start date, keep their defaults.
    ClearCultivarForm();
    m_current = *no;
    SqliteDb& db = DbConnection();
    const QVariant desc = db.scalar(
        QStringLiteral("SELECT Cultivar_Desc FROM Cultivar WHERE Cultivar_No = ?1"), {*no});
    // When no description is found the form stays cleared, yet m_current already holds this
    // number.
    if (!desc.isValid()) return;
    txtCultivarDesc->setText(desc.toString());
    // A protected cultivar's description is shown but cannot be changed.
    txtCultivarDesc->setEnabled(!IsProtectedCultivar(desc.toString()));
    const std::vector<CultivarStage> stages = LoadCultivarStages(db, *no);
    for (int k = 1; k <= kCultivarStages && k <= int(stages.size()); ++k) {
        const CultivarStage& s = stages[k - 1];
        txtCultivar[k]->setText(s.desc);
        if (s.start.isValid()) dtpStartDate[k]->setDate(s.start);
        // Full and Refill are shown through ToLocalDecimal, as local decimal text.
        txtFull[k]->setText(ToLocalDecimal(s.full));
        txtRefill[k]->setText(ToLocalDecimal(s.refill));
    }
}

void frmCultivar::cmdAdd_Click() {
    // With m_current at -1, the next save creates a new cultivar.
    m_current = -1;
    txtCultivarDesc->setEnabled(true);
    ClearCultivarForm();
}

void frmCultivar::cmdDelete_Click() {
    const std::optional<qint64> no = SelectedItemData(lstCultivar);
    if (!no) {
        RecordsMessage(this, QMessageBox::Information, QStringLiteral("No Cultivar Selected"),
                       QStringLiteral("Select a Cultivar first!"));
        return;
    }
    const QString text = lstCultivar->selectedItems().first()->text();
    // The protected check here uses the list entry's text, not the stored description.
    if (IsProtectedCultivar(text)) {
        RecordsMessage(this, QMessageBox::Critical, QStringLiteral("Delete not allowed!"),
                       QStringLiteral("You cannot delete the (Default) cultivar!"));
        return;
    }
    if (!RecordsAskYesNo(
            this, QStringLiteral("Delete"),
            QStringLiteral("Are you sure you want to delete ") + text + QStringLiteral("?")))
        return;
    try {
        DeleteCultivar(DbConnection(), *no);
    } catch (const DbError& e) {
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(),
                       LoadText(1787) + QLatin1Char('\n') + e.message());
        return;
    }
    {
        // Blocked signals stop the removal and the cleared selection from loading some other
        // cultivar into the form.
        const QSignalBlocker block(lstCultivar);
        delete lstCultivar->takeItem(lstCultivar->row(lstCultivar->selectedItems().first()));
        lstCultivar->setCurrentRow(-1);
        lstCultivar->clearSelection();
    }
    m_current = -1;
    txtCultivarDesc->setEnabled(true);
    ClearCultivarForm();
}

CultivarInput frmCultivar::collectInput() const {
    CultivarInput in;
    in.desc = txtCultivarDesc->text();
    for (int k = 1; k <= kCultivarStages; ++k) {
        // Stage k of the form maps to stages[k - 1]; Full and Refill are passed on as raw text for
        // the check to read.
        CultivarStageInput& s = in.stages[k - 1];
        s.name = txtCultivar[k]->text();
        s.start = dtpStartDate[k]->date();
        s.full = txtFull[k]->text();
        s.refill = txtRefill[k]->text();
    }
    return in;
}

void frmCultivar::cmdSave_Click() {
    CultivarInput in = collectInput();
    const CultivarCheck check = ValidateCultivar(in);
    // Whatever Full and Refill texts the input holds after the check are written back to the form,
    // even when the check fails.
    for (int k = 1; k <= kCultivarStages; ++k) {
        txtFull[k]->setText(in.stages[k - 1].full);
        txtRefill[k]->setText(in.stages[k - 1].refill);
    }
    if (!check.ok) {
        RecordsMessage(this, QMessageBox::Critical, check.title, check.message);
        QWidget* focus = nullptr;
        switch (check.field) {
            case CultivarField::Desc:
                focus = txtCultivarDesc;
                break;
            case CultivarField::Full:
                focus = txtFull[check.stage];
                break;
            case CultivarField::Refill:
                focus = txtRefill[check.stage];
                break;
            case CultivarField::Start:
                focus = dtpStartDate[check.stage];
                break;
            case CultivarField::None:
                break;
        }
        if (focus) focus->setFocus();
        return;
    }
    try {
        // Storing the returned number makes later saves update this cultivar instead of adding
        // another.
        m_current = SaveCultivar(DbConnection(), m_current, in);
    } catch (const DbError& e) {
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(),
                       LoadText(1788) + QLatin1Char('\n') + e.message());
        return;
    }
    RecordsMessage(this, QMessageBox::Information, QStringLiteral("Saved"),
                   QStringLiteral("Cultivar Saved!"));
    // The list is refilled so that a new or renamed cultivar appears in it.
    FillCultivarList(lstCultivar);
}

void ShowCultivarDialog(QWidget* parent) {
    frmCultivar dlg(parent);
    // Form_Load must run before exec so the captions, the list and the first entry are in place
    // when the dialog opens.
    dlg.Form_Load();
    dlg.exec();
}

}  // namespace tilm
