/*
 * Runs the modal editor for one day's rain and the irrigation of each block. SetupforEdit parses
 * the day, clears the form and loads the day through LoadPercepDay, keeping its blocks in
 * m_entries; list row i always stands for m_entries[i], with the block id also stored in the
 * item's UserRole. Picking a row copies that entry's irrigation into txtIrr, and each valid edit
 * of txtIrr is written back into the same entry, so m_entries gathers every block's edits until
 * cmdSave_Click validates them and writes the day with SavePercepDay. SetupforEdit must run before
 * the dialog is shown, since saving uses m_day.
 */
#include "frmdayedit.h"
#include "savecancelrow.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "percepmodel.h"
#include "usersettings.h"

namespace tilm {

frmEditPrec::frmEditPrec(QWidget* parent) : QDialog(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmEditPrec"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto* top = new QVBoxLayout(this);

    frmPercep = new QGroupBox(this);
    frmPercep->setObjectName(QStringLiteral("frmPercep"));
    auto* inputs = new QVBoxLayout(frmPercep);
    auto* dateRow = new QHBoxLayout;
    lblDate = new QLabel(frmPercep);
    txtDate = new QLabel(frmPercep);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    dateRow->addWidget(lblDate);
    dateRow->addWidget(txtDate, 1);
    inputs->addLayout(dateRow);

    QFont bold = font();
    bold.setBold(true);
    lblRain = new QLabel(frmPercep);
    lblRain->setFont(bold);
    txtRain = new QLineEdit(frmPercep);
    txtRain->setObjectName(QStringLiteral("txtRain"));
    txtRain->setAlignment(Qt::AlignCenter);
    lblRain->setBuddy(txtRain);
    inputs->addWidget(lblRain);
    inputs->addWidget(txtRain);

    frmList = new QGroupBox(frmPercep);
    frmList->setObjectName(QStringLiteral("frmList"));
    auto* list = new QVBoxLayout(frmList);
    lstBlocks = new QListWidget(frmList);
    lstBlocks->setObjectName(QStringLiteral("lstBlocks"));
    lblIrr = new QLabel(frmList);
    lblIrr->setObjectName(QStringLiteral("lblIrr"));
    lblIrrHead = new QLabel(frmList);
    lblIrrHead->setFont(bold);
    txtIrr = new QLineEdit(frmList);
    txtIrr->setObjectName(QStringLiteral("txtIrr"));
    txtIrr->setAlignment(Qt::AlignCenter);
    lblIrrHead->setBuddy(txtIrr);
    list->addWidget(lstBlocks);
    list->addWidget(lblIrr);
    list->addWidget(lblIrrHead);
    list->addWidget(txtIrr);
    inputs->addWidget(frmList);
    top->addWidget(frmPercep);

    AddSaveCancelRow(this, top, cmdSave, cmdCancel);

    connect(lstBlocks, &QListWidget::currentRowChanged, this, &frmEditPrec::lstBlocks_Click);
    connect(txtIrr, &QLineEdit::textChanged, this, &frmEditPrec::txtIrr_Change);
    connect(cmdSave, &QPushButton::clicked, this, &frmEditPrec::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEditPrec::cmdCancel_Click);

    if (QWidget* main = QApplication::activeWindow()) setWindowIcon(main->windowIcon());
    ApplyCaptions();
    // Starts with rain "0" and the block group hidden until a day that has blocks is loaded.
    ClearPrecForm();
}

void frmEditPrec::ApplyCaptions() {
    const QString unit = QLatin1Char(' ') + DistanceUnitLabel();
    setWindowTitle(LoadText(169));
    cmdCancel->setText(LoadText(33));
    cmdSave->setText(LoadText(34));
    frmList->setTitle(LoadText(1));
    frmPercep->setTitle(LoadText(170));
    lblDate->setText(LoadText(37));
    lblIrrHead->setText(LoadText(163) + unit);
    lblRain->setText(LoadText(164) + unit);
    // While no day is loaded, m_day is invalid, so the date label shows the plain date caption
    // instead of a day.
    txtDate->setText(m_day.isValid() ? PercepDayText(m_day) : LoadText(37));
}

void frmEditPrec::ClearPrecForm() {
    txtRain->setText(QStringLiteral("0"));
    m_entries.clear();
    // Blocking keeps clear() from emitting currentRowChanged into lstBlocks_Click while the rows
    // go away.
    const QSignalBlocker block(lstBlocks);
    lstBlocks->clear();
    frmList->setVisible(false);
}

void frmEditPrec::SetupforEdit(const QString& dateText) {
    m_day = QDate::fromString(dateText, QStringLiteral("yyyy/MM/dd"));
    txtDate->setText(PercepDayText(m_day));
    ClearPrecForm();
    const PercepDay d = LoadPercepDay(DbConnection(), m_day);
    // Without a stored row the rain keeps the "0" set by ClearPrecForm; a row with no rain value
    // also shows "0".
    if (d.hasRow)
        txtRain->setText(d.rain ? ToLocalDecimal(QVariant(*d.rain)) : QStringLiteral("0"));
    m_entries = d.blocks;
    frmList->setVisible(!m_entries.empty());
    {
        // Rows are added silently so no row-change handler runs before every row and entry exist;
        // the first block is then selected and shown below.
        const QSignalBlocker block(lstBlocks);
        for (const PercepBlockEntry& e : m_entries) {
            auto* item = new QListWidgetItem(e.name, lstBlocks);
            item->setData(Qt::UserRole, e.blockId);
        }
    }
    if (!m_entries.empty()) {
        lstBlocks->setCurrentRow(0);
        lstBlocks_Click();
    } else {
        // With no blocks the group stays hidden and the block label is emptied.
        lblIrr->clear();
    }
}

void frmEditPrec::lstBlocks_Click() {
    const int row = lstBlocks->currentRow();
    if (row < 0 || row >= int(m_entries.size())) return;
    lblIrr->setText(lstBlocks->item(row)->text());
    // Setting this text emits textChanged, so txtIrr_Change writes the same value back into this
    // row's entry.
    txtIrr->setText(ToLocalDecimal(QVariant(m_entries[size_t(row)].irrigation)));
}

void frmEditPrec::txtIrr_Change() {
    const QString text = txtIrr->text();
    // Blank text passes and is stored; any other text that is not a number shows the error and
    // leaves the entry as it was.
    if (!text.trimmed().isEmpty() && !IsNumberText(text)) {
        ShowUserMessage(MessageIcon::Critical, PercepInputErrorTitle(),
                        PercepInputErrorText(PercepInputError::Irrigation));
        txtIrr->setFocus();
        return;
    }
    const int row = lstBlocks->currentRow();
    if (row >= 0 && row < int(m_entries.size()))
        m_entries[size_t(row)].irrigation = PercepBoxValue(text);
}

void frmEditPrec::cmdSave_Click() {
    // The irrigation text is checked only when the day has blocks; otherwise an empty string is
    // passed for it.
    const PercepInputError error =
        ValidatePrecInput(txtRain->text(), m_entries.empty() ? QString() : txtIrr->text());
    if (error != PercepInputError::None) {
        ShowUserMessage(MessageIcon::Critical, PercepInputErrorTitle(),
                        PercepInputErrorText(error));
        (error == PercepInputError::Rain ? txtRain : txtIrr)->setFocus();
        return;
    }
    try {
        // On a database error the message is shown and the dialog stays open with its values and
        // edits kept.
        SavePercepDay(DbConnection(), m_day, txtRain->text(), m_entries);
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
        return;
    }
    // Emptied before accept so nothing from this day remains in the dialog.
    ClearPrecForm();
    accept();
}

void frmEditPrec::cmdCancel_Click() {
    ClearPrecForm();
    reject();
}

}  // namespace tilm
