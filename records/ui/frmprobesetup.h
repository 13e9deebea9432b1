#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <array>

namespace tilm {

// Fills a port list with "Comm 1" to "Comm 10" (item data the port number),
// through the program's one port map. No entry is selected afterwards.
void FillZyvoPortList(QComboBox* list);
// Selects the entry of the saved port (zyvocomm); without a match the
// selection stays as it was.
void SelectSavedPort(QComboBox* list);

// Names, activates and equips the eight probe kinds; holds the mobile
// logger's serial port.
class frmProbeSetup : public QDialog {
    Q_OBJECT
  public:
    explicit frmProbeSetup(QWidget* parent = nullptr);

    void Form_Load();
    void Form_Activate();
    void ApplyCaptions();

    void chkZyvoActive_Click(int index);
    void chkRivaActive_Click(int index);
    void lstRiva_ItemCheck(int index, QListWidgetItem* item);
    void cmdSaveZyvo_Click();
    void cmdSaveRiva_Click();

    QTabWidget* SSTabProbeSetup;
    QComboBox* ZyvoPort;
    std::array<QLineEdit*, 3> txtHardwareDescZyvo{};
    std::array<QCheckBox*, 3> chkZyvoActive{};
    std::array<QListWidget*, 3> lstZyvo{};
    std::array<QLineEdit*, 5> txtHardwareDescRiva{};
    std::array<QCheckBox*, 5> chkRivaActive{};
    std::array<QListWidget*, 5> lstRiva{};
    QPushButton* cmdSaveZyvo;
    QPushButton* cmdSaveRiva;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool saveKinds(int firstId, const QLineEdit* const* desc, const QCheckBox* const* active,
                   const QListWidget* const* lists, int count);
};

}  // namespace tilm
