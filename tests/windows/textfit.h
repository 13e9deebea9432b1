#pragma once

// Finds the texts a window cannot show whole: labels, buttons, group box
// titles, combo box items, table headers and tab bars narrower than their
// text, and controls that stand partly outside the widget holding them.

#include <QStringList>

class QWidget;

namespace tilmtest {

// One line per fault, naming the control (object name or class) and its text.
// Every page of every tab control is looked at.
QStringList ClippedTexts(QWidget* window);

}  // namespace tilmtest
