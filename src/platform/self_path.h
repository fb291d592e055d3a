// The running program's own file, for messages that name it and for files installed beside it.
// Implementations: self_path_linux.cpp (/proc/self/exe), self_path_win32.cpp (GetModuleFileNameW).
#pragma once

#include <filesystem>

namespace korvex::platform {

// The program's absolute path; empty when the system does not tell.
std::filesystem::path executablePath();

}  // namespace korvex::platform
