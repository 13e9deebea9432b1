#pragma once

// The table of the program's windows that the window tests open: every child
// window of the main window and every dialog. A window is added by appending
// a row to one of the WindowCases lists (one list per file, cases_*.cpp); a
// new area may add its own cases_<area>.cpp with its own list.

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "mditilmarvex.h"
#include "testenv.h"

namespace tilmtest {

// A main window on the 1600x1000 screen with a season file that holds one
// block (kBlockId, "North") with two profiles (kProfileA, kProfileB) and a
// few readings, the blocks window open with the block selected.
class WindowWorld {
  public:
    static constexpr qint64 kBlockId = 4;
    static constexpr qint64 kProfileA = 101;
    static constexpr qint64 kProfileB = 102;

    explicit WindowWorld(int languageId);
    ~WindowWorld();
    tilm::MDITilmarvex& main() { return *m_main; }
    // The ID of the first reading of kProfileA.
    qint64 firstReadingId() const { return m_firstReading; }

  private:
    TestEnv m_env;
    std::unique_ptr<tilm::MDITilmarvex> m_main;
    qint64 m_firstReading = 0;
};

// Where a child window is placed when it opens.
enum class Placement {
    Free,          // anywhere inside the main window's area
    LeftStrip,     // the blocks window: the strip along the left edge, full height
    BesideBlocks,  // left of it the blocks strip, the rest of the area filled
};

struct WindowCase {
    QString name;
    // Child windows open in the main window's MDI area; dialogs are
    // top-level windows, shown without a modal loop.
    bool child = false;
    // Opens the window and returns it (the child window itself, not its
    // frame). Dialogs are deleted by the test; child windows are closed.
    std::function<QWidget*(WindowWorld&)> open;
    // Child windows only: the placement, and the smallest inner size at
    // which the window is still usable (its own minimum may be larger).
    Placement placement = Placement::Free;
    QSize usable;
};

// Adds cases to the table; returns a value for a static initialiser:
//   static const int registered = tilmtest::AddWindowCases({ {...}, {...} });
int AddWindowCases(std::vector<WindowCase> cases);
const std::vector<WindowCase>& WindowCases();
// The names of the cases, for parameterised tests.
std::vector<QString> WindowCaseNames(bool childOnly);
const WindowCase& WindowCaseNamed(const QString& name);

}  // namespace tilmtest
