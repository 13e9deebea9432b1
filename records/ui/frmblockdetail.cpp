/*
 * A dialog that creates a block (formMode 0) or edits an existing one (any other mode), with up to
 * three profile slots. The constructor places every control at twip positions moved right by
 * ShiftX. Form_Load, called after formMode is set, fills the lists. In edit mode, choosing a block
 * runs cmbBlock_Click, which loads the block's cultivar, unit and profiles and fills each slot
 * through cmbProf_Click. Save gathers the controls into a BlockFormInput, validates it against the
 * current profile links and writes it, then refreshes the Blocks window's list.
 */
#include "frmblockdetail.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <cmath>

#include "blocksave.h"
#include "filllists.h"
#include "formregistry.h"
#include "frmblocks.h"
#include "mlstrings.h"
#include "moddb.h"
#include "modgen.h"
#include "recordshooks.h"
#include "recordswindows.h"
#include "twips.h"
#include "usersettings.h"

namespace tilm {

namespace {

// The label text is the "SenDepth<cm>" setting under Units, defaulting to the number itself.
QString depthLabel(int cm) {
    return GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                      QStringLiteral("SenDepth%1").arg(cm), cm);
}

// The columns of the dialog are wider than a single language needs: the
// longest of the four languages fits. ShiftX moves a left edge (twips) by the
// room added to the columns before it.
int ShiftX(int left) {
    static constexpr struct {
        int from, extra;
    } kColumns[] = {
        {1080, 200},   // labels
        {2280, 225},   // depth offset
        {3360, 1005},  // probe kind
        {4560, 845},   // RAW length and unit
        {12300, 420},  // extra sensors
        {13080, 100},  // distance
    };
    // Each column start at or left of the edge adds its extra room. Example: left 4560 passes
    // 1080, 2280, 3360 and 4560, giving 4560 + 200 + 225 + 1005 + 845 = 6835; left 240 stays 240.
    int shifted = left;
    for (const auto& c : kColumns)
        if (left >= c.from) shifted += c.extra;
    return shifted;
}
// The total added room, 2795 twips, is also added to the dialog's width.
constexpr int kAddedWidth = 200 + 225 + 1005 + 845 + 420 + 100;

void PlaceShifted(QWidget* w, int left, int top, int width, int height) {
    PlaceTwips(w, ShiftX(left), top, width, height);
}

QLabel* makeLabel(QWidget* parent, const QString& name, int left, int top, int width,
                  bool underline = false) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // Labels are 255 twips high; underlined ones serve as column headings.
    PlaceShifted(l, left, top, width, 255);
    if (underline) {
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
    }
    return l;
}

// Controls are 315 twips high unless a height is given.
template <typename W>
W* make(QWidget* parent, const QString& name, int left, int top, int width, int height = 315) {
    auto* w = new W(parent);
    w->setObjectName(name);
    PlaceShifted(w, left, top, width, height);
    return w;
}

// "Profiles for Block: " and the block's name, in the user's language.
QString blockCaption(const QString& name) {
    // Text 2202 carries a %1 that takes the block's name.
    return LoadText(2202).arg(name);
}

}  // namespace

frmBlockDetail::frmBlockDetail(QWidget* parent) : QDialog(parent) {
    // A language change re-applies every caption while the dialog is open.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmBlockDetail"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // 14640 + 2795 = 17435 twips wide, fixed.
    setFixedSize(Twips(14640 + kAddedWidth), Twips(3225));

    lblBlockDetail[0] = makeLabel(this, QStringLiteral("lblBlockDetail_0"), 240, 240, 950);
    cmbBlock = make<QComboBox>(this, QStringLiteral("cmbBlock"), 1080, 240, 1815);
    cmbBlock->setAccessibleName(LoadText(2220));
    txtBlockName = make<QLineEdit>(this, QStringLiteral("txtBlockName"), 3000, 240, 1815);
    txtBlockName->setMaxLength(20);
    lblBlockDetail[0]->setBuddy(txtBlockName);
    Label1 = makeLabel(this, QStringLiteral("Label1"), 240, 600, 950);
    cmbCultivar = make<QComboBox>(this, QStringLiteral("cmbCultivar"), 1080, 600, 1815);
    Label1->setBuddy(cmbCultivar);
    cmdOpenCultivar =
        make<QPushButton>(this, QStringLiteral("cmdOpenCultivar"), 3000, 600, 375, 375);
    cmdOpenCultivar->setAccessibleName(LoadText(65));
    lblBlockDetail[7] = makeLabel(this, QStringLiteral("lblBlockDetail_7"), 4560, 840, 1700, true);
    cmdProbeUsed = make<QPushButton>(this, QStringLiteral("cmdProbeUsed"), 3360, 1020, 1950, 495);
    {
        QFont f = cmdProbeUsed->font();
        f.setUnderline(true);
        cmdProbeUsed->setFont(f);
    }
    lblBlockDetail[4] = makeLabel(this, QStringLiteral("lblBlockDetail_4"), 1080, 1260, 1095, true);
    lblBlockDetail[5] = makeLabel(this, QStringLiteral("lblBlockDetail_5"), 2280, 1260, 1200, true);
    cmbIrrReccom = make<QComboBox>(this, QStringLiteral("cmbIrrReccom"), 4560, 1200, 1700);
    lblBlockDetail[7]->setBuddy(cmbIrrReccom);
    lblBlockDetail[18] =
        makeLabel(this, QStringLiteral("lblBlockDetail_18"), 5520, 960, 4695, true);
    // Centred over the root columns, clear of "RAW Length" to its left.
    lblBlockDetail[18]->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The ten band headings sit at 480-twip steps: band 1 at 5520, band 10 at 9840 (before
    // shifting).
    for (int k = 1; k <= 10; ++k) {
        lblBlockDetail[7 + k] = makeLabel(this, QStringLiteral("lblBlockDetail_%1").arg(7 + k),
                                          5520 + 480 * (k - 1), 1200, 470);
        // Up to two lines ("100" over "cm") in the space above the root boxes.
        PlaceShifted(lblBlockDetail[7 + k], 5520 + 480 * (k - 1), 1200, 470, 355);
        lblBlockDetail[7 + k]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        lblBlockDetail[7 + k]->setWordWrap(true);
    }
    lblBlockDetail[6] = makeLabel(this, QStringLiteral("lblBlockDetail_6"), 10320, 960, 2400, true);
    lblBlockDetail[22] =
        makeLabel(this, QStringLiteral("lblBlockDetail_22"), 12360, 720, 1500, true);
    lblBlockDetail[20] =
        makeLabel(this, QStringLiteral("lblBlockDetail_20"), 12360, 960, 700, true);
    lblBlockDetail[21] =
        makeLabel(this, QStringLiteral("lblBlockDetail_21"), 13080, 960, 900, true);
    lblBlockDetail[19] =
        makeLabel(this, QStringLiteral("lblBlockDetail_19"), 13920, 765, 700, true);
    lblBlockDetail[19]->setWordWrap(true);
    PlaceShifted(lblBlockDetail[19], 13920, 765, 700, 460);

    for (int i = 0; i < 3; ++i) {
        // Slot rows sit 360 twips apart: y = 1560, 1920 and 2280.
        const int y = 1560 + 360 * i;
        lblBlockDetail[1 + i] =
            makeLabel(this, QStringLiteral("lblBlockDetail_%1").arg(1 + i), 240, y, 950);
        cmbProf[i] = make<QComboBox>(this, QStringLiteral("cmbProf_%1").arg(i), 1080, y, 1095);
        // Editable so that a profile number can be typed; NoInsert keeps typed numbers out of the
        // list.
        cmbProf[i]->setEditable(true);
        cmbProf[i]->setInsertPolicy(QComboBox::NoInsert);
        // A typed number stays as typed: no completion into a free profile's number.
        cmbProf[i]->setCompleter(nullptr);
        lblBlockDetail[1 + i]->setBuddy(cmbProf[i]);
        cmbOffset[i] = make<QComboBox>(this, QStringLiteral("cmbOffset_%1").arg(i), 2280, y, 1200);
        cmbHardware[i] =
            make<QComboBox>(this, QStringLiteral("cmbHardware_%1").arg(i), 3360, y, 2100);
        txtIrrReccomScale[i] =
            make<QLineEdit>(this, QStringLiteral("txtIrrReccomScale_%1").arg(i), 4560, y, 855);
        for (int k = 1; k <= 10; ++k) {
            // Root boxes are indexed 10 x slot + band: slot 1, band 3 is txtRoot[12].
            QLineEdit*& root = txtRoot[10 * i + k - 1];
            root = make<QLineEdit>(this, QStringLiteral("txtRoot_%1").arg(10 * i + k - 1),
                                   5520 + 480 * (k - 1), y, 375);
            root->setAlignment(Qt::AlignCenter);
            root->setText(QStringLiteral("10"));
        }
        fraSensor[i] =
            make<QFrame>(this, QStringLiteral("fraSensor_%1").arg(i), 10260, y, 2500, 315);
        fraSensor[i]->setFrameShape(QFrame::NoFrame);
        m_sensorGroups[i] = new QButtonGroup(this);
        for (int j = 0; j < 2; ++j) {
            QRadioButton*& opt = optSensor[2 * i + j];
            opt = new QRadioButton(j == 0 ? QStringLiteral("Temp") : QStringLiteral("Fytomark"),
                                   fraSensor[i]);
            opt->setObjectName(QStringLiteral("optSensor_%1").arg(2 * i + j));
            PlaceTwips(opt, j == 0 ? 0 : 720, 0, j == 0 ? 720 : 1180, 315);
            m_sensorGroups[i]->addButton(opt);
            // Only the button being turned on calls the handler, with index 2 x slot + j, so a
            // switch runs it once.
            connect(opt, &QRadioButton::toggled, this, [this, i, j](bool on) {
                if (on) optSensor_Click(2 * i + j);
            });
        }
        {
            // "Fytomark" starts where "Temp" ends, so neither covers the other; the
            // frame reaches from the last root box to the Volt box to hold both.
            QRadioButton* temp = optSensor[2 * i];
            // Temp keeps at least its preferred width, and Fytomark takes the rest of the frame.
            const int tempWidth = std::max(temp->width(), temp->sizeHint().width());
            temp->resize(tempWidth, temp->height());
            optSensor[2 * i + 1]->setGeometry(tempWidth, 0, fraSensor[i]->width() - tempWidth,
                                              optSensor[2 * i + 1]->height());
        }
        txtVolt[i] = make<QLineEdit>(this, QStringLiteral("txtVolt_%1").arg(i), 12360, y, 615);
        txtDist[i] = make<QLineEdit>(this, QStringLiteral("txtDist_%1").arg(i), 13080, y, 615);
        txtVolt[i]->setEnabled(false);
        txtDist[i]->setEnabled(false);
        // The toggle handler is already connected, so checking Temp also runs optSensor_Click(2 x
        // slot), which keeps Volt and Dist disabled.
        optSensor[2 * i]->setChecked(true);
        txtAVEWeight[i] =
            make<QLineEdit>(this, QStringLiteral("txtAVEWeight_%1").arg(i), 13920, y, 615);
        txtAVEWeight[i]->setMaxLength(4);
        txtAVEWeight[i]->setText(QStringLiteral("1"));

        const int row = i + 1;
        cmbOffset[i]->setAccessibleName(LoadText(2221).arg(row));
        cmbHardware[i]->setAccessibleName(LoadText(2222).arg(row));
        txtIrrReccomScale[i]->setAccessibleName(LoadText(2223).arg(row));
        for (int k = 1; k <= 10; ++k)
            txtRoot[10 * i + k - 1]->setAccessibleName(LoadText(2224).arg(row).arg(10 * k));
        txtVolt[i]->setAccessibleName(LoadText(2225).arg(row));
        txtDist[i]->setAccessibleName(LoadText(2226).arg(row));
        txtAVEWeight[i]->setAccessibleName(LoadText(2227).arg(row));

        // A typed number left with Enter or Tab is no choice from the list,
        // although the combo then reports the matching entry as activated:
        // only a choice in the open list or by the arrow keys (which puts the
        // entry's text into the box) loads a profile.
        cmbProf[i]->view()->parentWidget()->installEventFilter(this);
        connect(cmbProf[i], &QComboBox::activated, this, [this, i] {
            // A profile loads if the list was open or the edit text was not changed by typing.
            if (m_listOpen[i] || !cmbProf[i]->lineEdit()->isModified()) cmbProf_Click(i);
        });
    }
    chkRGActive = make<QCheckBox>(this, QStringLiteral("chkRGActive"), 4560, 2640, 2300);
    cmdSave = make<QPushButton>(this, QStringLiteral("cmdSave"), 7920, 2760, 1095, 375);
    cmdSave->setDefault(true);
    cmdCancel = make<QPushButton>(this, QStringLiteral("cmdCancel"), 9120, 2760, 1095, 375);

    // currentIndexChanged also fires on changes made in code, which is why fills and clears of
    // cmbBlock block its signals.
    connect(cmbBlock, &QComboBox::currentIndexChanged, this, [this] { cmbBlock_Click(); });
    connect(txtBlockName, &QLineEdit::textChanged, this, [this] { txtBlockName_Change(); });
    connect(cmdOpenCultivar, &QPushButton::clicked, this, &frmBlockDetail::cmdOpenCultivar_Click);
    connect(cmdProbeUsed, &QPushButton::clicked, this, &frmBlockDetail::cmdProbeUsed_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmBlockDetail::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBlockDetail::cmdCancel_Click);
}

void frmBlockDetail::ApplyCaptions() {
    setWindowTitle(LoadText(1));
    chkRGActive->setText(LoadText(656));
    cmdCancel->setText(LoadText(33));
    cmdProbeUsed->setText(LoadText(115));
    cmdSave->setText(LoadText(34));
    Label1->setText(LoadText(65));
    // Labels 0 to 7 take their texts from this table in order.
    const int ids[8] = {135, 134, 133, 132, 131, 130, 117, 129};
    for (int n = 0; n < 8; ++n) lblBlockDetail[n]->setText(LoadText(ids[n]));
    lblBlockDetail[18]->setText(LoadText(118));
    lblBlockDetail[19]->setText(LoadText(116));
    lblBlockDetail[20]->setText(LoadText(659));
    lblBlockDetail[21]->setText(LoadText(658));
    lblBlockDetail[22]->setText(LoadText(657));
    for (int i = 0; i < 3; ++i) {
        txtVolt[i]->setText(LoadText(32));
        txtDist[i]->setText(LoadText(32));
    }
}

void frmBlockDetail::Form_Load() {
    ApplyCaptions();
    QIcon icon;
    // An icon from the records hooks is used when one is set; otherwise the style's detail-view
    // icon is used.
    if (auto& hook = RecordsWindowHooks().cultivarIcon) icon = hook();
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    cmdOpenCultivar->setIcon(icon);
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        setWindowIcon(main->windowIcon());

    // For a new block, the name box takes the block combo's place.
    if (formMode == 0) {
        cmbBlock->hide();
        cmbBlock->setEnabled(false);
        txtBlockName->clear();
        txtBlockName->setEnabled(true);
        txtBlockName->show();
        txtBlockName->move(cmbBlock->pos());
    } else {
        cmbBlock->show();
        cmbBlock->setEnabled(true);
        txtBlockName->clear();
        // When editing, the name box sits beside the combo and holds the chosen block's name for
        // renaming.
        txtBlockName->move(cmbBlock->x() + cmbBlock->width(), cmbBlock->y());
    }
    for (QComboBox* offset : cmbOffset) {
        offset->clear();
        // Eleven offsets, 0 to 100 cm in steps of 10, each with its cm value as item data.
        for (int n = 0; n <= 100; n += 10) offset->addItem(depthLabel(n), n);
        offset->setCurrentIndex(-1);
    }
    FillHardwareLists();
    for (QLineEdit* raw : txtIrrReccomScale) raw->setText(ToLocalDecimal(QStringLiteral("0")));
    FillList(cmbIrrReccom, ReadIrrReccomList(DbConnection()));
    FillFreeProfileLists();
    txtBlockName->clear();
    {
        const QSignalBlocker block(cmbBlock);
        // Cleared under a blocker so cmbBlock_Click does not run before the lists are filled.
        cmbBlock->clear();
    }
    FillBlockAndCultivarLists();
    // The band headings are fitted now, after their texts are set, as well as on show and on
    // activation.
    Form_Activate();
}

void frmBlockDetail::Form_Activate() {
    for (int k = 1; k <= 10; ++k) lblBlockDetail[7 + k]->setText(depthLabel(10 * k));
    // The band headings share the largest font at which every one fits its column.
    QFont f = font();
    // The font shrinks in 0.5-point steps until all ten headings fit inside their labels. The loop
    // stops above 5 points, so a 9-point font tries 9, 8.5 … 5.5, and the last size tried stays
    // when none fits.
    for (qreal pt = f.pointSizeF(); pt > 5; pt -= 0.5) {
        f.setPointSizeF(pt);
        const QFontMetrics fm(f);
        bool fits = true;
        for (int k = 1; k <= 10 && fits; ++k) {
            const QLabel* band = lblBlockDetail[7 + k];
            const QRect room = band->contentsRect();
            fits = room.contains(
                fm.boundingRect(room, Qt::TextWordWrap | band->alignment(), band->text()));
        }
        if (fits) break;
    }
    for (int k = 1; k <= 10; ++k) lblBlockDetail[7 + k]->setFont(f);
}

// Show marks the slot's list as open. Hide clears the mark on the next pass of the event loop, so
// the activated signal that follows the close still sees it. Events are never consumed here.
bool frmBlockDetail::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 3; ++i) {
        if (watched != cmbProf[i]->view()->parentWidget()) continue;
        // The list reports its choice right after it closes.
        if (event->type() == QEvent::Show)
            m_listOpen[i] = true;
        else if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, [this, i] { m_listOpen[i] = false; });
    }
    return QDialog::eventFilter(watched, event);
}

void frmBlockDetail::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmBlockDetail::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The band headings are re-fitted each time the dialog becomes active again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmBlockDetail::FillBlockAndCultivarLists() {
    FillCultivarList(cmbCultivar);
    // An empty entry with data 0 stands for "no cultivar" and is selected first.
    cmbCultivar->addItem(QString(), 0);
    cmbCultivar->setCurrentIndex(0);
    if (formMode == 1) {
        {
            const QSignalBlocker block(cmbBlock);
            FillBlockList(cmbBlock);
        }
        const std::optional<qint64> selected = CurrentBlockId();
        // Selecting the current block changes the index from −1 and so runs cmbBlock_Click through
        // the signal. Without a current block, or when it is not in the list, the handler is
        // called directly and finds no selection.
        if (!selected || !SelectItemData(cmbBlock, *selected)) cmbBlock_Click();
    } else {
        // A new block starts with the first unit when there is one.
        cmbIrrReccom->setCurrentIndex(cmbIrrReccom->count() > 0 ? 0 : -1);
    }
}

void frmBlockDetail::FillHardwareLists() {
    const std::vector<ListEntry> kinds = ReadActiveHardwareList(DbConnection());
    // All three hardware combos get the same list of active probe kinds.
    for (QComboBox* hw : cmbHardware) FillList(hw, kinds);
}

void frmBlockDetail::FillFreeProfileLists() {
    std::vector<ListEntry> free;
    // The free profiles are listed by number, each with its id as item data.
    for (qint64 id : ReadFreeProfiles(DbConnection())) free.push_back({QString::number(id), id});
    for (QComboBox* prof : cmbProf) {
        FillList(prof, free);
        prof->setEditText(QString());
    }
}

// The slots are reset first, then filled from the chosen block. With nothing chosen, only the
// title and name are cleared.
void frmBlockDetail::cmbBlock_Click() {
    setWindowTitle(QString());
    {
        const QSignalBlocker block(txtBlockName);
        txtBlockName->clear();
    }
    const std::optional<qint64> id = SelectedItemData(cmbBlock);
    if (!id) return;
    setWindowTitle(blockCaption(cmbBlock->currentText()));
    {
        const QSignalBlocker block(txtBlockName);
        txtBlockName->setText(cmbBlock->currentText());
    }
    FillFreeProfileLists();
    for (int i = 0; i < 3; ++i) {
        txtIrrReccomScale[i]->setText(ToLocalDecimal(QStringLiteral("0")));
        cmbOffset[i]->setCurrentIndex(-1);
        cmbHardware[i]->setCurrentIndex(-1);
    }
    cmbCultivar->setCurrentIndex(-1);
    SqliteDb& db = DbConnection();
    if (const std::optional<BlockRow> row = ReadBlockRow(db, *id)) {
        if (row->cultivarNo) SelectItemData(cmbCultivar, *row->cultivarNo);
        if (row->irrReccomId) SelectItemData(cmbIrrReccom, *row->irrReccomId);
    }
    // The RG-active box is read for the block.
    chkRGActive->setChecked(ReadRGActive(*id));
    const std::vector<qint64> profiles = ReadBlockProfileIds(db, *id);
    for (size_t n = 0; n < profiles.size() && n < 3; ++n) {
        // Each of the block's profiles is added to all three combos, and slot n takes the one just
        // added. Profiles 12 and 15 give slot 0 profile 12 and slot 1 profile 15. Profiles after
        // the third get no slot.
        for (QComboBox* prof : cmbProf) prof->addItem(QString::number(profiles[n]), profiles[n]);
        cmbProf[n]->setCurrentIndex(cmbProf[n]->count() - 1);
        // Setting the index in code does not emit activated, so the profile is loaded by a direct
        // call.
        cmbProf_Click(int(n));
    }
    // A slot that receives no profile stays empty: the first entry added to an
    // empty list would otherwise show as its number.
    for (size_t n = profiles.size(); n < 3; ++n) {
        cmbProf[n]->setCurrentIndex(-1);
        cmbProf[n]->setEditText(QString());
    }
}

void frmBlockDetail::cmbProf_Click(int slot) {
    // A slot with no chosen entry, such as a typed number, loads nothing.
    if (cmbProf[slot]->currentIndex() < 0) return;
    const qint64 id = cmbProf[slot]->currentData().toLongLong();
    const std::optional<ProfileRow> row = ReadProfileRow(DbConnection(), id);
    if (!row) {
        // Without a profile row, only the weight and the root boxes are reset to their defaults.
        txtAVEWeight[slot]->setText(QStringLiteral("1"));
        for (int k = 0; k < 10; ++k) txtRoot[10 * slot + k]->setText(QStringLiteral("10"));
        return;
    }
    txtIrrReccomScale[slot]->setText(ToLocalDecimal(QStringLiteral("0")));
    if (row->irrReccomScale) txtIrrReccomScale[slot]->setText(ToLocalDecimal(*row->irrReccomScale));
    // The offset list holds positive cm values, so the stored offset is matched by its absolute
    // value.
    SelectItemData(cmbOffset[slot], std::abs(row->senFact));
    if (row->hardwareId) SelectItemData(cmbHardware[slot], *row->hardwareId);
    for (int k = 0; k < 10; ++k) txtRoot[10 * slot + k]->setText(ToLocalDecimal(row->roots[k]));
    txtAVEWeight[slot]->setText(row->aveWeight);
    txtVolt[slot]->setText(ToLocalDecimal(row->volt));
    txtDist[slot]->setText(ToLocalDecimal(row->dist));
    // A tempType other than 0 or 1 leaves the slot's sensor choice as it was.
    if (row->tempType == 0)
        optSensor[2 * slot]->setChecked(true);
    else if (row->tempType == 1)
        optSensor[2 * slot + 1]->setChecked(true);
}

void frmBlockDetail::optSensor_Click(int index) {
    const int slot = index / 2;
    // An odd index is the Fytomark button, which enables the Volt and Dist boxes.
    const bool plant = index % 2 == 1;
    txtVolt[slot]->setEnabled(plant);
    txtDist[slot]->setEnabled(plant);
}

void frmBlockDetail::txtBlockName_Change() {
    setWindowTitle(blockCaption(txtBlockName->text()));
}

void frmBlockDetail::cmdOpenCultivar_Click() {
    ShowCultivarDialog(this);
    {
        const QSignalBlocker block(cmbBlock);
        cmbBlock->clear();
    }
    FillBlockAndCultivarLists();
}

void frmBlockDetail::cmdProbeUsed_Click() {
    ShowProbeKindsDialog(this);
    FillHardwareLists();
}

BlockFormInput frmBlockDetail::CollectInput() const {
    BlockFormInput in;
    in.formMode = formMode;
    in.name = txtBlockName->text();
    // An unselected combo gives 0, except the unit, which stays empty.
    in.editedBlockId = SelectedItemData(cmbBlock).value_or(0);
    in.cultivarNo = SelectedItemData(cmbCultivar).value_or(0);
    in.unitId = SelectedItemData(cmbIrrReccom);
    in.rgActive = chkRGActive->isChecked();
    for (int i = 0; i < 3; ++i) {
        BlockSlotInput& s = in.profileSlots[i];
        // The profile number is the combo's text as shown or typed, not its item data.
        s.number = cmbProf[i]->currentText();
        s.offset = int(SelectedItemData(cmbOffset[i]).value_or(0));
        s.hardwareId = int(SelectedItemData(cmbHardware[i]).value_or(0));
        for (int k = 0; k < 10; ++k) s.roots[k] = txtRoot[10 * i + k]->text();
        s.aveWeight = txtAVEWeight[i]->text();
        s.rawLength = txtIrrReccomScale[i]->text();
        s.fytomark = optSensor[2 * i + 1]->isChecked();
        s.volt = txtVolt[i]->text();
        s.dist = txtDist[i]->text();
    }
    return in;
}

void frmBlockDetail::focusField(const BlockValidation& v) {
    QWidget* w = nullptr;
    switch (v.field) {
        case BlockField::Name:
            w = txtBlockName;
            break;
        case BlockField::Number:
            w = cmbProf[v.slot];
            break;
        case BlockField::Hardware:
            w = cmbHardware[v.slot];
            break;
        case BlockField::Root:
            w = txtRoot[10 * v.slot + v.band];
            break;
        case BlockField::AveWeight:
            w = txtAVEWeight[v.slot];
            break;
        case BlockField::RawLength:
            w = txtIrrReccomScale[v.slot];
            break;
        case BlockField::Unit:
            w = cmbIrrReccom;
            break;
        case BlockField::Volt:
            w = txtVolt[v.slot];
            break;
        case BlockField::Dist:
            w = txtDist[v.slot];
            break;
        case BlockField::None:
            break;
    }
    if (w) w->setFocus();
}

bool frmBlockDetail::ValidateBlockForm() {
    BlockFormInput in = CollectInput();
    ProfileLinks links;
    try {
        // The links are read fresh for each validation; a database error is reported and the form
        // stays open.
        links = ReadProfileLinks(DbConnection());
    } catch (const DbError& e) {
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(), e.message());
        return false;
    }
    const BlockValidation v = tilm::ValidateBlockForm(in, links);
    // The tidied boxes keep their new texts.
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 10; ++k) txtRoot[10 * i + k]->setText(in.profileSlots[i].roots[k]);
        txtAVEWeight[i]->setText(in.profileSlots[i].aveWeight);
        txtIrrReccomScale[i]->setText(in.profileSlots[i].rawLength);
    }
    if (v.ok) return true;
    RecordsMessage(this, QMessageBox::Critical, v.title, BlockValidationText(v));
    focusField(v);
    return false;
}

void frmBlockDetail::refillBlocksWindow() {
    // The Blocks window's list is refilled only when that window is open.
    if (auto* blocks = qobject_cast<frmBlocks*>(FindChildWindow(QStringLiteral("Block"))))
        FillBlockList(blocks->lstBlock);
}

// A DbError thrown by the save is reported with text 1769 and the error message, and false is
// returned so the dialog stays open. The Blocks window is refilled only after a successful save.
bool frmBlockDetail::runSave(const std::function<void()>& save) {
    try {
        save();
    } catch (const DbError& e) {
        RecordsMessage(this, QMessageBox::Critical, ProgramTitle(),
                       LoadText(1769) + QLatin1Char('\n') + e.message());
        return false;
    }
    refillBlocksWindow();
    return true;
}

bool frmBlockDetail::SaveNewBlock() {
    return runSave([this] { tilm::SaveNewBlock(DbConnection(), MakeBlockRecord(CollectInput())); });
}

bool frmBlockDetail::SaveEditedBlock() {
    const std::optional<qint64> id = SelectedItemData(cmbBlock);
    if (!id) {
        RecordsMessage(this, QMessageBox::Critical, QStringLiteral("Could not save!"),
                       QStringLiteral("You cannot save if NO block is selected!"));
        return false;
    }
    // The "R<id>" and "G<id>" child windows are closed before the block is saved.
    UnloadChildWindow(QStringLiteral("R%1").arg(*id));
    UnloadChildWindow(QStringLiteral("G%1").arg(*id));
    BlockSaveReport report;
    const bool saved = runSave([this, id, &report] {
        report = tilm::SaveEditedBlock(DbConnection(), *id, MakeBlockRecord(CollectInput()));
    });
    // A non-empty report is shown after the save as KeptReadingsMessage.
    if (saved && !report.empty())
        RecordsMessage(this, QMessageBox::Information, ProgramTitle(), KeptReadingsMessage(report));
    return saved;
}

void frmBlockDetail::cmdSave_Click() {
    // The order is: validate, close the Percep and Report windows, save, and close the dialog only
    // when the save succeeded.
    if (!ValidateBlockForm()) return;
    UnloadChildWindow(QStringLiteral("Percep"));
    UnloadChildWindow(QStringLiteral("Report"));
    const bool saved = formMode == 0 ? SaveNewBlock() : SaveEditedBlock();
    if (saved) accept();
}

void frmBlockDetail::cmdCancel_Click() {
    reject();
}

void ShowBlockDetailDialog(QWidget* parent, int formMode) {
    frmBlockDetail dlg(parent);
    // formMode is set before Form_Load, which reads it; exec runs the dialog modally.
    dlg.formMode = formMode;
    dlg.Form_Load();
    dlg.exec();
}

}  // namespace tilm
