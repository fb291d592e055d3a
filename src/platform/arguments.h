// The program's command-line arguments (after its name) as texts, read once at the top of main.
// On Linux argv as it is. On Windows argv is in the ANSI code page, which cannot hold every file
// name, so the arguments come from the wide command line in UTF-8 (platform/path_text.h).
// Implementations: arguments_posix.cpp, arguments_win32.cpp.
#pragma once

#include <string>
#include <vector>

namespace korvex::platform {

std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace korvex::platform
