/*
 * Lays out the about box by hand at fixed twip positions, converted to pixels with the dialog's
 * own DPI. It then fills the labels with localized texts joined to the application title, version
 * and active database path. The System Info button appears only when the SysInfoProgram setting
 * names a program, and StartSysInfo reads that setting again when clicked.
 */
#include "frmabout.h"
#include "twips.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include "messages.h"
#include "mlstrings.h"
#include "moddb.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Converts with this widget's DPI: at 96 dpi, 1440 twips are 96 pixels.
int twips(const QWidget* w, int t) { return Twips(t, w); }

// Blanks around the value are dropped, so a setting of only spaces counts as no program.
QString sysInfoProgram() {
    return GetSetting(SettingsRoot::Product, QStringLiteral("Settings"),
                      QStringLiteral("SysInfoProgram"))
        .trimmed();
}
}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // At 96 dpi this is 382 by 237 pixels, for example 5730 × 96 / 1440 = 382.
    setFixedSize(twips(this, 5730), twips(this, 3555));

    imgAbout = new QLabel(this);
    imgAbout->setObjectName(QStringLiteral("imgAbout"));
    // Scaled contents shrink the 96 by 96 pixmap set below into this 735-twip square, which is 49
    // pixels at 96 dpi.
    imgAbout->setScaledContents(true);
    imgAbout->setGeometry(twips(this, 120), twips(this, 120), twips(this, 735), twips(this, 735));
    auto label = [this](const char* name, int x, int y, int w, int h) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setGeometry(twips(this, x), twips(this, y), twips(this, w), twips(this, h));
        return l;
    };
    lblTitle = label("lblTitle", 1050, 240, 3885, 480);
    lblVersion = label("lblVersion", 1050, 780, 3885, 300);
    lblDescription = label("lblDescription", 1050, 1125, 4485, 810);
    lblDescription->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line's height stays 3 pixels at every DPI; only its place and length follow twips.
    line->setGeometry(twips(this, 90), twips(this, 2445), twips(this, 5565), 3);

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setGeometry(twips(this, 4245), twips(this, 2520), twips(this, 1260), twips(this, 345));
    cmdSysInfo = new QPushButton(this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twips(this, 4260), twips(this, 2955), twips(this, 1245),
                            twips(this, 465));
    // Without a configured system-information program there is no button.
    cmdSysInfo->setVisible(!sysInfoProgram().isEmpty());
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    ApplyCaptions();
    // This replaces the title ApplyCaptions just set with a text followed by the application
    // title.
    setWindowTitle(LoadText(357) + ApplicationTitle());
    lblVersion->setText(LoadText(358) + VersionText());
    lblTitle->setText(LoadText(360) + ApplicationTitle());
    lblDescription->setText(LoadText(361) + ActiveDatabasePath());
    const QIcon icon = QApplication::windowIcon();
    setWindowIcon(icon);
    imgAbout->setPixmap(icon.pixmap(96, 96));
}

void frmAbout::ApplyCaptions() {
    setWindowTitle(LoadText(254));
    cmdOK->setText(LoadText(231));
    cmdSysInfo->setText(LoadText(255));
}

void frmAbout::StartSysInfo() {
    const QString program = sysInfoProgram();
    // The setting is read again at the click, so a program removed since the box opened gets the
    // message, as does one that fails to start detached.
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        ShowUserMessage(MessageIcon::None, ProgramTitle(),
                        QStringLiteral("System Information Is Unavailable At This Time"));
    }
}

}  // namespace tilm
