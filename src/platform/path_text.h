// Paths as the program's texts carry them, and back: journal names in messages, the folders the
// session code passes around as strings, file names from the command line. On Linux a path is
// its bytes. On Windows std::filesystem's narrow strings go through the ANSI code page, which
// cannot hold every file name; there the text is UTF-8 and the conversion says so explicitly.
// Implementations: path_text_posix.cpp, path_text_win32.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvex::platform {

std::filesystem::path pathFromText(std::string_view text);
std::string textOfPath(const std::filesystem::path& path);

}  // namespace korvex::platform
