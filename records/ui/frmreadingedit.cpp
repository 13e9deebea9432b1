/*
 * Builds and runs the modal editor for one stored reading. The constructor lays out a date picker,
 * a time picker and three tabs: ten depth boxes, ten temperature boxes, and a page with the extra
 * sensor box and the rain gauge box. Captions come from ApplyCaptions, which runs again on every
 * language change. SetupforEdit loads the reading, and fill copies its shown texts into the boxes,
 * revealing only the first SensorCount pairs. On Save, checkBoxes and SaveEditedReading both
 * compare the typed texts with m_reading and m_shown, so both must come from the same SetupforEdit
 * call.
 */
#include "frmreadingedit.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "clock.h"
#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "readingsgrid.h"
#include "savecancelrow.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Builds one tab of ten label and box rows and stores the widgets in the caller's arrays, so
// ClearReadingForm, fill and checkBoxes can reach them by sensor index. Object names join prefix
// and row, e.g. prefix "Depth" and row 3 give "lblDepth3" and "txtDepth3".
QWidget* sensorPage(std::array<QLabel*, 10>& labels, std::array<QLineEdit*, 10>& boxes,
                    const QString& prefix, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 10; ++i) {
        labels[size_t(i)] = new QLabel(page);
        labels[size_t(i)]->setObjectName(QStringLiteral("lbl%1%2").arg(prefix).arg(i));
        boxes[size_t(i)] = new QLineEdit(page);
        boxes[size_t(i)]->setObjectName(QStringLiteral("txt%1%2").arg(prefix).arg(i));
        labels[size_t(i)]->setBuddy(boxes[size_t(i)]);
        grid->addWidget(labels[size_t(i)], i, 0);
        grid->addWidget(boxes[size_t(i)], i, 1);
    }
    // Row 10 is the empty row below rows 0 to 9; stretching it keeps the ten rows packed at the
    // top when the tab is taller than they need.
    grid->setRowStretch(10, 1);
    return page;
}
}  // namespace

frmEditReading::frmEditReading(QWidget* parent) : QDialog(parent) {
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [this](int, const QString&) { ApplyCaptions(); });
    setObjectName(QStringLiteral("frmEditReading"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* top = new QVBoxLayout(this);

    lblProfile = new QLabel(this);
    lblProfile->setObjectName(QStringLiteral("lblProfile"));
    lblProfile->setAlignment(Qt::AlignCenter);
    QFont bold = lblProfile->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    lblProfile->setFont(bold);
    top->addWidget(lblProfile);

    auto* when = new QFormLayout;
    lblDate = new QLabel(this);
    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpDate->setCalendarPopup(true);
    lblDate->setBuddy(dtpDate);
    lblTime = new QLabel(this);
    dtpTime = new QTimeEdit(this);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    lblTime->setBuddy(dtpTime);
    when->addRow(lblDate, dtpDate);
    when->addRow(lblTime, dtpTime);
    top->addLayout(when);

    DataTab = new QTabWidget(this);
    DataTab->setObjectName(QStringLiteral("DataTab"));
    DataTab->setUsesScrollButtons(false);  // all three tabs in view
    DataTab->addTab(sensorPage(lblDepth, txtDepth, QStringLiteral("Depth"), DataTab), QString());
    DataTab->addTab(sensorPage(lblTemp, txtTemp, QStringLiteral("Temp"), DataTab), QString());
    auto* other = new QWidget(DataTab);
    auto* otherLayout = new QVBoxLayout(other);
    lblTempSens = new QLabel(other);
    txtTempSens = new QLineEdit(other);
    txtTempSens->setObjectName(QStringLiteral("txtTempSens"));
    lblTempSens->setBuddy(txtTempSens);
    lblRainGauge = new QLabel(other);
    txtRainGauge = new QLineEdit(other);
    txtRainGauge->setObjectName(QStringLiteral("txtRainGauge"));
    lblRainGauge->setBuddy(txtRainGauge);
    otherLayout->addWidget(lblTempSens);
    otherLayout->addWidget(txtTempSens);
    otherLayout->addWidget(lblRainGauge);
    otherLayout->addWidget(txtRainGauge);
    otherLayout->addStretch();
    DataTab->addTab(other, QString());
    // Opens on the third tab. For mobile readings SetupforEdit disables tabs 1 and 2 and moves to
    // tab 0.
    DataTab->setCurrentIndex(2);
    top->addWidget(DataTab, 1);

    AddSaveCancelRow(this, top, cmdSave, cmdCancel);
    connect(cmdSave, &QPushButton::clicked, this, &frmEditReading::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEditReading::cmdCancel_Click);

    // The size is given in twips, 1440 to the inch, and scaled by the screen's DPI: at 96 DPI,
    // 2910 gives 194 pixels wide and 6480 gives 432 pixels tall.
    resize(2910 * logicalDpiX() / 1440, 6480 * logicalDpiY() / 1440);
    if (QWidget* main = QApplication::activeWindow()) setWindowIcon(main->windowIcon());
    ApplyCaptions();
    // Leaves every sensor box hidden, so a new editor shows none until fill reveals them.
    ClearReadingForm();
}

void frmEditReading::ApplyCaptions() {
    setWindowTitle(LoadText(17));
    cmdCancel->setText(LoadText(33));
    cmdSave->setText(LoadText(34));
    DataTab->setTabText(0, LoadText(517));
    // The temperature tab also shows the unit from the user settings. That unit is read only when
    // captions are applied, at construction and on a language change.
    DataTab->setTabText(1, LoadText(19) + QLatin1Char(' ') +
                               GetSetting(SettingsRoot::AppTitle, QStringLiteral("Units"),
                                          QStringLiteral("TempUnit")));
    DataTab->setTabText(2, LoadText(20));
    lblDate->setText(LoadText(37));
    lblTime->setText(LoadText(36));
    // Fixed text rather than a LoadText entry, so it reads the same in every language.
    lblTempSens->setText(QStringLiteral("Surface Temp / Fytomark Raw Value"));
}

// Resets the pickers to today at midnight and hides and empties all ten depth and temperature
// rows. The extra sensor and rain gauge boxes are left alone here because fill overwrites them.
void frmEditReading::ClearReadingForm() {
    dtpDate->setDate(Today());
    dtpTime->setTime(QTime(0, 0));
    for (size_t i = 0; i < 10; ++i) {
        lblDepth[i]->clear();
        txtDepth[i]->clear();
        txtDepth[i]->setVisible(false);
        lblTemp[i]->clear();
        txtTemp[i]->clear();
        txtTemp[i]->setVisible(false);
    }
}

void frmEditReading::SetupforEdit(qint64 rowId, qint64 profileId) {
    RowId = rowId;
    ProfileId = profileId;
    m_reading = LoadReadingForEdit(DbConnection(), profileId, rowId);
    SensorCount = m_reading.sensorCount;
    const bool mobile = m_reading.mobileKind();
    // Both tabs are set on every call, not only disabled, because the editor is reused and the
    // previous reading may have been mobile.
    DataTab->setTabEnabled(1, !mobile);
    DataTab->setTabEnabled(2, !mobile);
    if (mobile) DataTab->setCurrentIndex(0);
    lblProfile->setText(LoadText(508) + QString::number(profileId));
    fill();
}

void frmEditReading::fill() {
    // Clearing first matters when the editor is reused: if the previous reading had 8 sensors and
    // this one has 4, rows 4 to 7 would otherwise stay visible with old values.
    ClearReadingForm();
    lblRainGauge->setText(LoadText(521) + QStringLiteral(" [") + m_reading.rain.unit +
                          QLatin1Char(']'));
    m_shown = ReadingShownTexts(m_reading);
    // An invalid shown date or time leaves today's date or midnight from ClearReadingForm in the
    // picker.
    if (m_shown.date.isValid()) dtpDate->setDate(m_shown.date);
    if (m_shown.time.isValid()) dtpTime->setTime(m_shown.time);
    // What the pickers hold is what counts as shown.
    m_shown.date = dtpDate->date();
    m_shown.time = dtpTime->time();
    txtTempSens->setText(m_shown.tempSensor);
    txtRainGauge->setText(m_shown.rainGauge);
    // k counts sensors from 1, i indexes the arrays from 0. With SensorCount 4, rows 0 to 3 are
    // filled and shown and rows 4 to 9 stay hidden and empty. Depth and temperature rows share the
    // label built from the sensor's depth.
    for (int k = 1; k <= SensorCount; ++k) {
        const size_t i = size_t(k - 1);
        const QString label = SensorDepthLabel(m_reading.depths[i]);
        txtDepth[i]->setText(m_shown.depth[i]);
        txtDepth[i]->setVisible(true);
        lblDepth[i]->setText(label);
        txtTemp[i]->setText(m_shown.temp[i]);
        txtTemp[i]->setVisible(true);
        lblTemp[i]->setText(label);
    }
}

// Reads all ten rows, hidden ones included; fill left those empty, so they match the shown texts.
ReadingEditTexts frmEditReading::typedTexts() const {
    ReadingEditTexts t;
    t.date = dtpDate->date();
    t.time = dtpTime->time();
    for (size_t i = 0; i < 10; ++i) {
        t.depth[i] = txtDepth[i]->text();
        t.temp[i] = txtTemp[i]->text();
    }
    t.tempSensor = txtTempSens->text();
    t.rainGauge = txtRainGauge->text();
    return t;
}

// CheckEditedReading reports which box failed, and for sensor boxes its row in r.index. The switch
// moves to the tab that holds the box and builds a caption, e.g. the depth tab's title followed by
// that row's depth label. It then shows the refusal and focuses the box with its text selected,
// ready to retype.
bool frmEditReading::checkBoxes() {
    const ReadingBoxRefusal r = CheckEditedReading(m_reading, m_shown, typedTexts());
    if (r.ok()) return true;
    QLineEdit* box = nullptr;
    QString caption;
    switch (r.box) {
        case ReadingBox::Depth:
            DataTab->setCurrentIndex(0);
            box = txtDepth[size_t(r.index)];
            caption = DataTab->tabText(0) + QLatin1Char(' ') + lblDepth[size_t(r.index)]->text();
            break;
        case ReadingBox::Temp:
            DataTab->setCurrentIndex(1);
            box = txtTemp[size_t(r.index)];
            caption = DataTab->tabText(1) + QLatin1Char(' ') + lblTemp[size_t(r.index)]->text();
            break;
        case ReadingBox::TempSensor:
            DataTab->setCurrentIndex(2);
            box = txtTempSens;
            caption = lblTempSens->text();
            break;
        case ReadingBox::RainGauge:
            DataTab->setCurrentIndex(2);
            box = txtRainGauge;
            caption = lblRainGauge->text();
            break;
        case ReadingBox::None:
            return true;
    }
    ShowUserMessage(MessageIcon::Warning, ProgramTitle(), NumberRefusalMessage(caption, r.refusal));
    box->setFocus();
    box->selectAll();
    return false;
}

// Duplicate keeps the dialog open with focus on the time, where the clash is most easily changed.
// Refused returns without a message. Missing warns but still clears and closes the dialog as
// accepted, as Saved does. A DbError is shown and the dialog stays open.
void frmEditReading::cmdSave_Click() {
    if (!checkBoxes()) return;
    try {
        switch (SaveEditedReading(DbConnection(), m_reading, m_shown, typedTexts())) {
            case SaveReadingResult::Duplicate:
                ShowUserMessage(MessageIcon::Warning, ProgramTitle(),
                                DuplicateReadingMessage(dtpDate->date(), dtpTime->time()));
                dtpTime->setFocus();
                return;
            case SaveReadingResult::Missing:
                ShowUserMessage(MessageIcon::Warning, ProgramTitle(), MissingReadingMessage());
                break;
            case SaveReadingResult::Refused:
                return;
            case SaveReadingResult::Saved:
                break;
        }
    } catch (const DbError& e) {
        ShowUserMessage(MessageIcon::Critical, ProgramTitle(), e.message());
        return;
    }
    // The hidden editor is reused, so it is cleared before closing.
    ClearReadingForm();
    accept();
}

// Nothing is written; the form is cleared for the next SetupforEdit.
void frmEditReading::cmdCancel_Click() {
    ClearReadingForm();
    reject();
}

}  // namespace tilm
