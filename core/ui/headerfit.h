#pragma once

class QPushButton;
class QTableView;

namespace tilm {

// Widens every visible column of a table that is narrower than its header
// text, so no heading is cut off in any language.
void WidenColumnsToHeaders(QTableView* view);

// The narrowest width at which a push button shows its caption whole. The
// style's default minimum width (about 80 px) is not included, so short
// captions keep a narrow designed button.
int ButtonCaptionWidth(const QPushButton* button);

}  // namespace tilm
