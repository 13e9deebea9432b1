#pragma once
// Answers the next modal input box the way a user does: types each answer in
// turn and presses OK, then presses Cancel if the box is still open. Arm it
// right before the action that opens the box.
#include <QApplication>
#include <QInputDialog>
#include <QTimer>

namespace tilmtest {

struct InputBoxAnswers {
    QStringList typed;       // each typed and followed by OK
    bool shown = false;      // a box appeared
    QString prompt;          // its prompt
    QStringList stayedOpen;  // the answers after whose OK the box stayed open,
    QStringList keptText;    // with the text it then held
    bool cancelled = false;  // still open after the last answer: Cancel pressed
};

inline void AnswerNextInputBox(InputBoxAnswers& answers) {
    QTimer::singleShot(0, [&answers] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        answers.shown = true;
        answers.prompt = box->labelText();
        for (const QString& text : answers.typed) {
            box->setTextValue(text);
            box->accept();
            if (!box->isVisible()) return;
            answers.stayedOpen << text;
            answers.keptText << box->textValue();
        }
        answers.cancelled = true;
        box->reject();
    });
}

}  // namespace tilmtest
