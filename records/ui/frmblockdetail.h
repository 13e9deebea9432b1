#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "blockvalidation.h"

namespace tilm {

// Creates a block or edits one: its name, cultivar, unit, RG Active switch
// and its three profile slots.
class frmBlockDetail : public QDialog {
    Q_OBJECT
  public:
    explicit frmBlockDetail(QWidget* parent = nullptr);

    // 0 add a new block, 1 edit the block chosen in cmbBlock. Set before Form_Load.
    int formMode = 0;

    void Form_Load();
    void Form_Activate();
    void ApplyCaptions();

    void FillBlockAndCultivarLists();
    void FillHardwareLists();
    void FillFreeProfileLists();

    void cmbBlock_Click();
    void cmbProf_Click(int slot);
    void optSensor_Click(int index);
    void txtBlockName_Change();
    void cmdOpenCultivar_Click();
    void cmdProbeUsed_Click();
    void cmdSave_Click();
    void cmdCancel_Click();

    // The dialog's entries as the checks and the save take them.
    BlockFormInput CollectInput() const;
    bool ValidateBlockForm();
    bool SaveNewBlock();
    bool SaveEditedBlock();

    std::array<QLabel*, 23> lblBlockDetail{};
    QLabel* Label1;
    QComboBox* cmbBlock;
    QLineEdit* txtBlockName;
    QComboBox* cmbCultivar;
    QPushButton* cmdOpenCultivar;
    QPushButton* cmdProbeUsed;
    QComboBox* cmbIrrReccom;
    std::array<QComboBox*, 3> cmbProf{};
    std::array<QComboBox*, 3> cmbOffset{};
    std::array<QComboBox*, 3> cmbHardware{};
    std::array<QLineEdit*, 3> txtIrrReccomScale{};
    std::array<QLineEdit*, 30> txtRoot{};
    std::array<QFrame*, 3> fraSensor{};
    std::array<QRadioButton*, 6> optSensor{};
    std::array<QLineEdit*, 3> txtVolt{};
    std::array<QLineEdit*, 3> txtDist{};
    std::array<QLineEdit*, 3> txtAVEWeight{};
    QCheckBox* chkRGActive;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void focusField(const BlockValidation& v);
    void refillBlocksWindow();
    // Runs a save; a database error is reported and nothing is changed.
    bool runSave(const std::function<void()>& save);
    std::array<QButtonGroup*, 3> m_sensorGroups{};
    std::array<bool, 3> m_listOpen{};  // the slot's drop-down list is (just) open
};

}  // namespace tilm
