#pragma once

// The language dialog: a list of the four languages in their own names and
// the box that shows the dialog at start-up.

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace tilm {

class LanguageSelect : public QDialog {
    Q_OBJECT
  public:
    explicit LanguageSelect(QWidget* parent = nullptr);

    // At start-up (true): makes the stored language current and shows the
    // dialog only when its start-up flag is on. From the menu (false): always
    // shows it. Stores the choice when it was shown.
    static void ShowDialog(bool atStartup, QWidget* parent = nullptr);

    // The steps of ShowDialog before and after the modal display (so they
    // can be driven without blocking). prepare() returns whether the dialog
    // is to be shown; finish() stores the choice.
    bool prepare(bool atStartup);
    void finish();

    void FillLanguageList();
    void OkButton_Click();
    bool showOnStartup() const { return m_showOnStartup; }

    QListWidget* LanguageList = nullptr;
    QCheckBox* chkShowOnStartup = nullptr;
    QPushButton* OkButton = nullptr;

  private:
    void ApplyCaptions();
    bool m_showOnStartup = true;
};

}  // namespace tilm
