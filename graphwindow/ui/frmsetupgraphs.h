#pragma once
// "Graphs Setup": the colour, line style and marker symbol of every kind of
// line the graph window draws, and the colours of its bars.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>
#include <vector>
#include <optional>

#include "graphappearance.h"

namespace tilm {

class frmSetupGraphs : public QDialog {
    Q_OBJECT
  public:
    explicit frmSetupGraphs(QWidget* parent = nullptr);

    void Form_Load();
    void ApplyCaptions();
    void cmdLineCol_Click(int colour);
    void cmdSave_Click();

    // The colour question; tests answer it (none: cancelled).
    using ColourPicker = std::function<std::optional<QColor>(const QColor& current)>;
    void setColourPicker(ColourPicker picker) { m_picker = std::move(picker); }

    // Rows by the stored order of GraphAppearance.
    QTabWidget* SSTabGraphSetup = nullptr;
    std::array<QComboBox*, 20> StyleCombo{};
    std::array<QComboBox*, 20> SymbolCombo{};
    std::array<QPushButton*, 23> cmdLineCol{};
    std::array<QLabel*, 23> lblLineCol{};
    QPushButton* cmdSave = nullptr;

  private:
    QColor swatchColour(int colour) const;
    void setSwatch(int colour, const QColor& c);
    QWidget* lineRow(int line, bool labels);
    std::vector<std::pair<QWidget*, int>> m_captions;  // widget, string id
    ColourPicker m_picker;
};

void ShowGraphSetupDialog(QWidget* parent);

}  // namespace tilm
