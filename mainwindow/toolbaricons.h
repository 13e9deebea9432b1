#pragma once

// The program's own pictures: the toolbar's buttons and the program icon,
// drawn in code so they scale with the screen.

#include <QIcon>
#include <QString>

namespace tilm {

// The picture of a toolbar button by its key ("setup", "download", ...).
QIcon ToolbarIcon(const QString& key);
// The program icon: a probe in a green field under a water drop.
QIcon ProgramIcon();

}  // namespace tilm
