// The programs' standard streams where the system needs a word about them; on Linux both calls
// do nothing. Implementations: console_posix.cpp, console_win32.cpp.
#pragma once

namespace korvex::platform {

// korvex.exe is a GUI program on Windows and starts without a console. Started from one, it writes
// to that console (--help, errors, logs), unless its output was redirected. Call first in main.
void attachParentConsole();

// Standard input and output carry bytes as they are: no CR added before each LF on Windows, so
// what a program prints is the same on every system.
void useBinaryStandardStreams();

}  // namespace korvex::platform
