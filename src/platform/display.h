// Whether there is a display to open a window on, asked before any slow start-up work. Called by
// korvex's main before it replays a session, so a run without a display stops at once. It looks at
// the environment only; a display that is named but does not answer is found when the window opens.
// Implementations: display_posix.cpp, display_win32.cpp.
#pragma once

#include <string>

namespace korvex::platform {

// Empty when a display is named (or the system always has one); otherwise why there is none.
std::string missingDisplay();

}  // namespace korvex::platform
