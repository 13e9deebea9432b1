#pragma once

// The shared progress window: a small bar without a title bar in the top
// left corner of the program's window, driven through
// ProgressSetSteps/Show/Step/Hide.

#include <QWidget>

#include "progress.h"

class QProgressBar;

namespace tilm {

class frmProgress : public QWidget, public ProgressSink {
    Q_OBJECT
  public:
    static constexpr int kMaximum = 32767;

    explicit frmProgress(QWidget* parent = nullptr);
    ~frmProgress() override;

    void setSteps(int count) override;
    void show() override;
    void step() override;
    void hide() override;

    float value() const { return m_value; }
    float stepSize() const { return m_stepSize; }
    QProgressBar* prgBar() const { return m_bar; }

    // Creates the one window and installs it as the progress sink.
    static frmProgress* install();

  private:
    void ApplyNoCaptions() {}
    void placeInProgramWindow();
    QProgressBar* m_bar = nullptr;
    float m_value = 0;
    float m_stepSize = kMaximum;
};

}  // namespace tilm
