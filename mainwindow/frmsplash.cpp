/*
 * Builds a frameless, white splash dialog whose layout is given in twips, then runs start-up work
 * in Form_Load. Form_Load runs the main window's load and database preparation, installs and
 * upgrades the per-user settings file, fills in the title and version texts, fixes the dialog's
 * size, centres it and starts a one-second timer. When the timer fires, the main window is
 * maximised, activated and given its activation work, and the splash closes. Form_Load must run
 * after construction and before the dialog is shown. A false return means start-up stops before
 * the timer is ever started.
 */
#include "frmsplash.h"
#include "twips.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "localsettings.h"
#include "mainmenu.h"
#include "mditilmarvex.h"
#include "mlstrings.h"
#include "toolbaricons.h"
#include "usersettings.h"

namespace tilm {

namespace {
// Converts a twips count to pixels for the given widget, so every position and size below can be
// written in twips.
int twips(const QWidget* w, int t) { return Twips(t, w); }

// Makes a bold label of the given point size, named so it can be found by object name; the colour
// goes in through the palette's WindowText role, not a style sheet.
QLabel* label(QWidget* parent, const char* name, int pointSize, const QColor& colour) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pointSize);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}
}  // namespace

// The dialog has no parent, so it is a top-level window; the main window is only used through the
// pointer, never owned.
frmSplash::frmSplash(MDITilmarvex* mainWindow) : QDialog(nullptr), m_main(mainWindow) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    frSplash = new QFrame(this);
    frSplash->setObjectName(QStringLiteral("frSplash"));
    frSplash->setGeometry(twips(this, 120), twips(this, 120), twips(this, 7680), twips(this, 3690));
    imgLogo = new QLabel(frSplash);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setScaledContents(true);
    imgLogo->setGeometry(twips(this, 120), twips(this, 360), twips(this, 1815), twips(this, 1815));
    imgLogo->setPixmap(ProgramIcon().pixmap(128, 128));
    const QColor darkBlue(0, 0, 128);
    lblProductName = label(frSplash, "lblProductName", 32, darkBlue);
    lblProductName->move(twips(this, 2400), twips(this, 600));
    lblCompanyProduct = label(frSplash, "lblCompanyProduct", 18, QColor(0, 128, 0));
    lblCompanyProduct->setText(QStringLiteral("Rivasonde"));
    lblCompanyProduct->move(twips(this, 2400), twips(this, 1700));
    lblCompanyProduct->adjustSize();
    lblVersion = label(frSplash, "lblVersion", 12, darkBlue);
    lblVersion->setAlignment(Qt::AlignRight);
    SplashTimer = new QTimer(this);
    SplashTimer->setObjectName(QStringLiteral("SplashTimer"));
    connect(SplashTimer, &QTimer::timeout, this, &frmSplash::SplashTimer_Timer);
    // Each language change is passed on to SetCurrentLanguage while the splash exists; with this
    // as context, the connection ends when the dialog is destroyed.
    connect(LanguageBroadcast::instance(), &LanguageBroadcast::languageChanged, this,
            [](int id, const QString& name) { SetCurrentLanguage(id, name); });
}

bool frmSplash::Form_Load() {
    m_main->MDIForm_Load();
    // A failed database preparation returns before the settings file is touched, so the caller can
    // end the program without showing the splash.
    if (!m_main->DatabaseSettings()) return false;
    // The per-user program folder gets the shipped settings file on its
    // first run, as it gets the template database.
    InstallDefaultLocalSettings();
    // A settings file that cannot be upgraded also ends start-up, before it is loaded.
    if (!UpgradeLocalSettings()) return false;
    LoadLocalSettings();
    lblProductName->setText(ProgramTitle());
    lblProductName->adjustSize();
    InteractiveBackupFlag = true;
    lblVersion->setText(VersionLabelText());
    lblVersion->adjustSize();
    // Subtracting the width measured by adjustSize right-aligns the version, so its right edge
    // sits at the same twips position whatever the text's length.
    lblVersion->move(twips(this, 7500) - lblVersion->width(), twips(this, 3000));
    frSplash->resize(frSplash->width(), twips(this, 3690));
    setFixedSize(twips(this, 7860), twips(this, 3990));
    // The dialog is centred on the screen's available area; with no screen it keeps its default
    // position.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    SplashTimer->setInterval(1000);
    SplashTimer->start();
    return true;
}

// Stopping first makes the hand-over run once, although the timer was started as a repeating one.
void frmSplash::SplashTimer_Timer() {
    SplashTimer->stop();
    m_main->setWindowState(Qt::WindowMaximized);
    m_main->showMaximized();
    m_main->raise();
    m_main->activateWindow();
    // Its activation work runs now, not only once the window system hands
    // it the focus (which a session without a window manager never does).
    m_main->MDIForm_Activate();
    // The splash closes only after the main window is shown and active, so a visible window always
    // remains.
    close();
}

}  // namespace tilm
