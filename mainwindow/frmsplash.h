#pragma once

// The start-up window: shown for one second while the season database is
// prepared, then hands over to the main window.

#include <QDialog>

class QFrame;
class QLabel;
class QTimer;

namespace tilm {

class MDITilmarvex;

class frmSplash : public QDialog {
    Q_OBJECT
  public:
    explicit frmSplash(MDITilmarvex* mainWindow);

    // Prepares the run: the main window, the season database and the settings
    // file. Returns false when the program has to end.
    bool Form_Load();
    // Shows the main window maximised and closes the splash.
    void SplashTimer_Timer();

    QFrame* frSplash = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblCompanyProduct = nullptr;
    QLabel* lblVersion = nullptr;
    QTimer* SplashTimer = nullptr;

  private:
    MDITilmarvex* m_main;
};

}  // namespace tilm
