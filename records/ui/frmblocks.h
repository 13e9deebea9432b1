/*
 * Declares the Blocks child window, whose list entries carry block ids; SelectedBlockId reads the
 * id stored with the selected entry.
 */
#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <optional>

#include "childwindow.h"

namespace tilm {

// The blocks of the season database; the selected entry is the current block.
class frmBlocks : public ChildWindow {
    Q_OBJECT
  public:
    explicit frmBlocks(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_Unload() override;
    void ApplyCaptions();

    std::optional<qint64> SelectedBlockId() const;

    void lstBlock_Click();
    void lstBlock_DblClick();
    void cmdAddBlock_Click();
    void cmdEditBlock_Click();
    void cmdDelBlock_Click();

    QCheckBox* chkOpenReport;
    QListWidget* lstBlock;
    QPushButton* cmdAddBlock;
    QPushButton* cmdEditBlock;
    QPushButton* cmdDelBlock;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Form_Resize();
    void layoutControls();
    // Row that was current when the last mouse press reached the list; -1 before any press.
    int m_rowBeforePress = -1;
    // Set by the first showEvent, so the window is placed along the left edge only once.
    bool m_placed = false;
};

}  // namespace tilm
