#pragma once

// An input box whose answer is checked when OK is pressed: a refused answer
// is explained in a message and the box stays open with the answer as typed,
// so the user corrects it instead of typing it again.

#include <QInputDialog>
#include <functional>

namespace tilm {

class CheckedInputDialog : public QInputDialog {
    Q_OBJECT
  public:
    // The message that refuses an answer; empty when the answer is taken.
    using Check = std::function<QString(const QString& answer)>;
    CheckedInputDialog(QWidget* parent, const QString& title, const QString& prompt,
                       const QString& proposed, Check check);

    // OK runs the check; Cancel and the close box never do.
    void done(int result) override;

  private:
    Check m_check;
};

// Shows the box modally. Returns the accepted answer (a blank answer is ""),
// or a null text on Cancel.
QString AskCheckedText(QWidget* parent, const QString& title, const QString& prompt,
                       const QString& proposed, const CheckedInputDialog::Check& check);

}  // namespace tilm
