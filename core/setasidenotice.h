#pragma once

// The box that names the files set aside beside a season file that was gone.

#include <QString>

namespace tilm {

// Names, in one box, the files set aside since the last call
// (TakeSetAsideFiles), so that the path that set them aside names them at
// once; then they count as named. Shows nothing when there are none. Returns
// true when it showed the box.
bool ShowSetAsideNotice(const QString& title);
// The same, with the files a run stopped before its notice (a kill, a power
// cut) left unnamed (UnnamedSetAsideFiles): for the start of the program.
bool ShowUnnamedSetAsideNotice(const QString& title);

}  // namespace tilm
