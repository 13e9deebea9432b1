#pragma once

class QTableView;

namespace tilm {

// Widens every visible column of a table that is narrower than its header
// text, so no heading is cut off in any language.
void WidenColumnsToHeaders(QTableView* view);

}  // namespace tilm
