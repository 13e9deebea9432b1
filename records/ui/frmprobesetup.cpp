/*
 * Sets up probe kinds in a fixed-size two-tab dialog: three Zyvo slots stored as hardware ids 1 to
 * 3 and five Riva slots stored as ids 4 to 8, each a column with a description, an Active box and
 * a checkable list of offered depths. Each show made by the program runs Form_Activate, which
 * restores the saved port, rebuilds every depth list, empties all slots and then loads each stored
 * kind with its checked depths. An Active box enables or disables its column's description and
 * list. Each tab's Save collects its slots into ProbeKind records for SaveProbeKinds; the Zyvo
 * Save also stores the port, and Riva lists are capped at kMaxSensorDepths checked depths.
 */
#include "frmprobesetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "commportlist.h"
#include "mlstrings.h"
#include "moddb.h"
#include "probekinds.h"
#include "recordshooks.h"
#include "recordswindows.h"
#include "usersettings.h"

namespace tilm {

namespace {

QString depthLabel(int cm) {
    // The label comes from the "SenDepth<cm>" setting under Units and falls back to the number
    // itself: depth 30 reads "SenDepth30" with default 30.
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                      QStringLiteral("SenDepth%1").arg(cm), cm);
}

// One column of a tab: slot number, description, Active box and depth list.
void addColumn(QGridLayout* grid, int column, const QString& prefix, const QString& listPrefix,
               int index, QLineEdit*& desc, QCheckBox*& active, QListWidget*& list) {
    // The shown number and the label's name are 1-based while the other names use the 0-based
    // index: Riva index 2 gives "lblRiva3", "txtHardwareDescRiva_2", "chkRivaActive_2" and
    // "lstRiva_2".
    auto* number = new QLabel(QString::number(index + 1));
    number->setObjectName(QStringLiteral("lbl%1%2").arg(prefix).arg(index + 1));
    number->setAlignment(Qt::AlignCenter);
    desc = new QLineEdit;
    desc->setObjectName(QStringLiteral("txtHardwareDesc%1_%2").arg(prefix).arg(index));
    desc->setAlignment(Qt::AlignCenter);
    desc->setMinimumWidth(150);
    desc->setAccessibleName(LoadText(2233).arg(prefix).arg(index + 1));
    number->setBuddy(desc);
    active = new QCheckBox;
    active->setObjectName(QStringLiteral("chk%1Active_%2").arg(prefix).arg(index));
    active->setToolTip(QStringLiteral("Activate additional probe setup"));
    list = new QListWidget;
    list->setObjectName(QStringLiteral("%1_%2").arg(listPrefix).arg(index));
    list->setAccessibleName(LoadText(2234).arg(prefix).arg(index + 1));
    // Rows 1 to 4 hold the column; row 0 is left for the port box and the Save button.
    grid->addWidget(number, 1, column);
    grid->addWidget(desc, 2, column);
    grid->addWidget(active, 3, column);
    grid->addWidget(list, 4, column);
}

void fillDepths(QListWidget* list, int hardwareId) {
    // Blocked so building and unchecking the items fires no itemChanged into the depth-limit
    // check.
    const QSignalBlocker block(list);
    list->clear();
    for (int d : OfferedDepths(hardwareId)) {
        auto* item = new QListWidgetItem(depthLabel(d), list);
        // The depth in centimetres is kept in UserRole; loading and saving match and read depths
        // only through this value.
        item->setData(Qt::UserRole, d);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

int checkedCount(const QListWidget* list) {
    int n = 0;
    // Each checked item adds one, since the comparison converts to 0 or 1.
    for (int i = 0; i < list->count(); ++i) n += list->item(i)->checkState() == Qt::Checked;
    return n;
}

}  // namespace

void FillZyvoPortList(QComboBox* list) {
    FillCommPortList(list);
}

void SelectSavedPort(QComboBox* list) {
    // Uses the stored setting named "zyvocomm" to pick the saved port in the list.
    SelectSavedPort(list, QStringLiteral("zyvocomm"));
}

frmProbeSetup::frmProbeSetup(QWidget* parent) : QDialog(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmProbeSetup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SSTabProbeSetup = new QTabWidget(this);
    SSTabProbeSetup->setObjectName(QStringLiteral("SSTabProbeSetup"));
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border
    outer->addWidget(SSTabProbeSetup);

    auto* zyvo = new QWidget;
    auto* zgrid = new QGridLayout(zyvo);
    ZyvoPort = new QComboBox;
    ZyvoPort->setObjectName(QStringLiteral("ZyvoPort"));
    ZyvoPort->setAccessibleName(LoadText(2235));
    zgrid->addWidget(ZyvoPort, 0, 0);
    cmdSaveZyvo = new QPushButton;
    cmdSaveZyvo->setObjectName(QStringLiteral("cmdSaveZyvo"));
    // The Save button sits over the last of the three Zyvo columns; the Riva one is over the last
    // of its five.
    zgrid->addWidget(cmdSaveZyvo, 0, 2, Qt::AlignRight);
    for (int i = 0; i < 3; ++i) {
        addColumn(zgrid, i, QStringLiteral("Zyvo"), QStringLiteral("lstZyvo"), i,
                  txtHardwareDescZyvo[i], chkZyvoActive[i], lstZyvo[i]);
        // Each lambda captures its column index so one handler serves all columns of a tab.
        connect(chkZyvoActive[i], &QCheckBox::toggled, this, [this, i] { chkZyvoActive_Click(i); });
    }
    SSTabProbeSetup->addTab(zyvo, QStringLiteral("Zyvosonde"));

    auto* riva = new QWidget;
    auto* rgrid = new QGridLayout(riva);
    cmdSaveRiva = new QPushButton;
    cmdSaveRiva->setObjectName(QStringLiteral("cmdSaveRiva"));
    rgrid->addWidget(cmdSaveRiva, 0, 4, Qt::AlignRight);
    for (int i = 0; i < 5; ++i) {
        addColumn(rgrid, i, QStringLiteral("Riva"), QStringLiteral("lstRiva"), i,
                  txtHardwareDescRiva[i], chkRivaActive[i], lstRiva[i]);
        connect(chkRivaActive[i], &QCheckBox::toggled, this, [this, i] { chkRivaActive_Click(i); });
        // Only Riva lists are watched for the depth limit; Zyvo lists can have any number checked.
        connect(lstRiva[i], &QListWidget::itemChanged, this,
                [this, i](QListWidgetItem* item) { lstRiva_ItemCheck(i, item); });
    }
    SSTabProbeSetup->addTab(riva, QStringLiteral("Rivasonde"));

    connect(cmdSaveZyvo, &QPushButton::clicked, this, &frmProbeSetup::cmdSaveZyvo_Click);
    connect(cmdSaveRiva, &QPushButton::clicked, this, &frmProbeSetup::cmdSaveRiva_Click);
    // The port list is filled once here; Form_Activate only reselects the saved port on each show.
    FillZyvoPortList(ZyvoPort);
    // Running the handlers once disables every column, since all Active boxes start unchecked.
    for (int i = 0; i < 3; ++i) chkZyvoActive_Click(i);
    for (int i = 0; i < 5; ++i) chkRivaActive_Click(i);
}

void frmProbeSetup::ApplyCaptions() {
    setWindowTitle(LoadText(83));
    for (QCheckBox* c : chkZyvoActive) c->setText(LoadText(326));
    for (QCheckBox* c : chkRivaActive) c->setText(LoadText(326));
    cmdSaveZyvo->setText(LoadText(34));
    cmdSaveRiva->setText(LoadText(34));
    // Form_Activate clears these boxes on each show before loading the saved descriptions.
    for (QLineEdit* d : txtHardwareDescRiva) d->setText(LoadText(325));
    txtHardwareDescZyvo[0]->setText(LoadText(325));
    txtHardwareDescZyvo[1]->setText(LoadText(329));
    txtHardwareDescZyvo[2]->setText(LoadText(328));
}

void frmProbeSetup::Form_Load() {
    ApplyCaptions();
}

void frmProbeSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only shows made by the program reload, so restoring keeps unsaved edits.
    if (!event->spontaneous()) Form_Activate();
}

void frmProbeSetup::Form_Activate() {
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        setWindowIcon(main->windowIcon());
    SelectSavedPort(ZyvoPort);
    // Zyvo slot i is hardware id i+1 and Riva slot i is id i+4, the same ids saveKinds writes.
    for (int i = 0; i < 3; ++i) fillDepths(lstZyvo[i], i + 1);
    for (int i = 0; i < 5; ++i) fillDepths(lstRiva[i], i + 4);
    auto empty = [](QLineEdit* d, QCheckBox* a) {
        d->clear();
        a->setChecked(false);
    };
    // Unchecking fires toggled, which disables the slot until a loaded kind turns it active again.
    for (int i = 0; i < 3; ++i) empty(txtHardwareDescZyvo[i], chkZyvoActive[i]);
    for (int i = 0; i < 5; ++i) empty(txtHardwareDescRiva[i], chkRivaActive[i]);

    SqliteDb& db = DbConnection();
    auto load = [&db](int id, QLineEdit* desc, QCheckBox* active, QListWidget* list) {
        const std::optional<ProbeKind> kind = ReadProbeKind(db, id);
        // A kind with no stored record leaves its slot empty and inactive.
        if (!kind) return;
        desc->setText(kind->desc);
        active->setChecked(kind->active);
        // Saved depths are checked with signals blocked so loading does not run the depth-limit
        // check; a saved depth not among the offered ones stays unchecked.
        const QSignalBlocker block(list);
        for (int d : kind->depths)
            for (int r = 0; r < list->count(); ++r)
                if (list->item(r)->data(Qt::UserRole).toInt() == d)
                    list->item(r)->setCheckState(Qt::Checked);
    };
    // One try covers every slot, so an error stops loading at that slot and the slots loaded
    // before it keep their values.
    try {
        for (int i = 0; i < 3; ++i)
            load(i + 1, txtHardwareDescZyvo[i], chkZyvoActive[i], lstZyvo[i]);
        for (int i = 0; i < 5; ++i)
            load(i + 4, txtHardwareDescRiva[i], chkRivaActive[i], lstRiva[i]);
    } catch (const DbError& e) {
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(), e.message());
    }
}

void frmProbeSetup::chkZyvoActive_Click(int index) {
    const bool on = chkZyvoActive[index]->isChecked();
    txtHardwareDescZyvo[index]->setEnabled(on);
    lstZyvo[index]->setEnabled(on);
}

void frmProbeSetup::chkRivaActive_Click(int index) {
    const bool on = chkRivaActive[index]->isChecked();
    txtHardwareDescRiva[index]->setEnabled(on);
    lstRiva[index]->setEnabled(on);
}

void frmProbeSetup::lstRiva_ItemCheck(int index, QListWidgetItem* item) {
    // Runs after the change, so the count includes the box just checked; going over the limit
    // reverts it, and that revert fires itemChanged again, which then returns here since the count
    // is back within the limit.
    if (checkedCount(lstRiva[index]) <= kMaxSensorDepths) return;
    item->setCheckState(Qt::Unchecked);
    RecordsMessage(this, QMessageBox::Information,
                   QStringLiteral("Too many sensor depths selected"),
                   QStringLiteral("You can only select 10 sensor depths!"));
}

// The three arrays are parallel and each holds count entries; slot i is saved as hardware id
// firstId+i with its checked depths in list order.
bool frmProbeSetup::saveKinds(int firstId, const QLineEdit* const* desc,
                              const QCheckBox* const* active, const QListWidget* const* lists,
                              int count) {
    std::vector<ProbeKind> kinds;
    for (int i = 0; i < count; ++i) {
        ProbeKind k;
        k.hardwareId = firstId + i;
        k.desc = desc[i]->text();
        k.active = active[i]->isChecked();
        for (int r = 0; r < lists[i]->count(); ++r)
            if (lists[i]->item(r)->checkState() == Qt::Checked)
                k.depths.push_back(lists[i]->item(r)->data(Qt::UserRole).toInt());
        kinds.push_back(k);
    }
    try {
        SaveProbeKinds(DbConnection(), kinds);
        return true;
    } catch (const DbError& e) {
        // The error shows a fixed text above the database message and false is returned.
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(),
                       LoadText(1789) + QLatin1Char('\n') + e.message());
        return false;
    }
}

void frmProbeSetup::cmdSaveZyvo_Click() {
    // With no port selected, port 1 is stored; the port is saved before the kinds and stays saved
    // even if saving the kinds fails.
    SaveZyvoPort(ZyvoPort->currentIndex() >= 0 ? ZyvoPort->currentData().toInt() : 1);
    saveKinds(1, txtHardwareDescZyvo.data(), chkZyvoActive.data(), lstZyvo.data(), 3);
}

void frmProbeSetup::cmdSaveRiva_Click() {
    saveKinds(4, txtHardwareDescRiva.data(), chkRivaActive.data(), lstRiva.data(), 5);
}

void ShowProbeKindsDialog(QWidget* parent) {
    frmProbeSetup dlg(parent);
    // Captions are applied before exec so the dialog is labelled on its first show.
    dlg.Form_Load();
    dlg.exec();
}

}  // namespace tilm
