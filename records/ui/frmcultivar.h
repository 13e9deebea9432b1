#pragma once

#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "cultivars.h"

namespace tilm {

// Keeps the cultivars and their twelve development stages.
class frmCultivar : public QDialog {
    Q_OBJECT
  public:
    explicit frmCultivar(QWidget* parent = nullptr);

    void Form_Load();
    void ApplyCaptions();
    void ClearCultivarForm();

    void lstCultivar_Click();
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdSave_Click();

    // The current cultivar number; -1 while a new one is entered.
    qint64 currentNumber() const { return m_current; }

    QListWidget* lstCultivar;
    QLabel* lblCultivarDesc;
    QLineEdit* txtCultivarDesc;
    std::array<QLabel*, 4> lblCultivar{};
    // Stage rows, index 1 to 12 (element 0 unused).
    std::array<QLineEdit*, 13> txtCultivar{};
    std::array<QDateEdit*, 13> dtpStartDate{};
    std::array<QLineEdit*, 13> txtFull{};
    std::array<QLineEdit*, 13> txtRefill{};
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdDelete;
    QPushButton* cmdSave;

  private:
    CultivarInput collectInput() const;
    qint64 m_current = -1;
};

}  // namespace tilm
