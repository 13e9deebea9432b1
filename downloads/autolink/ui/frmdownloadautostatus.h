#pragma once

// The status window of an automatic download utility: it starts the
// utility, tells it where the season database and the program folder are,
// lists the texts the utility reports and tells it to stop on closing.
// frmDownloadRivaRFAuto and frmDownloadRanchSystemAuto are its two kinds.

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

#include "autostatus.h"
#include "childwindow.h"

namespace tilm {

class UtilityLink;

class AutoStatusWindow : public ChildWindow {
    Q_OBJECT
  public:
    AutoStatusWindow(const AutoUtility& utility, QWidget* parent = nullptr);
    ~AutoStatusWindow() override;

    void Form_Load() override;
    void Form_Unload() override;
    void ApplyCaptions();
    // Shows one text received from the utility.
    void UpdateStatus(const QString& strMess);
    void chkBaseRepeat_Click();

    const AutoUtility& utility() const { return m_utility; }

    QCheckBox* chkBaseRepeat;
    QLabel* Label1;
    QListWidget* lstMessage;
    QLabel* Label2;
    QListWidget* lstError;

  private:
    void closeWindow();
    void placeAtBottomLeft();
    void startUtility();

    const AutoUtility& m_utility;
    UtilityLink* m_link = nullptr;
    bool m_closing = false;
};

// Hands a text received from a utility to the status window its kind
// selects; texts of other kinds, or for a window that is not open, are dropped.
void ReceiveUtilityMessage(quint32 kind, const QString& text);

class frmDownloadRivaRFAuto : public AutoStatusWindow {
  public:
    explicit frmDownloadRivaRFAuto(QWidget* parent = nullptr)
        : AutoStatusWindow(RivaRFAutoUtility(), parent) {}
};

class frmDownloadRanchSystemAuto : public AutoStatusWindow {
  public:
    explicit frmDownloadRanchSystemAuto(QWidget* parent = nullptr)
        : AutoStatusWindow(RanchSystemAutoUtility(), parent) {}
};

}  // namespace tilm
