#pragma once

namespace tilm {

class MDITilmarvex;

// Connects the main window's commands to the windows and routines of the
// other subsystems, and installs the schema upgrade.
void WireMainWindow(MDITilmarvex& window);

}  // namespace tilm
