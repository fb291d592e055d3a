// Fonts the package carries beside the program. On Windows, which has neither DejaVu Sans nor
// Symbola, the package puts their .ttf files in a "fonts" folder next to korvex.exe, and texts
// are drawn with those alone (render/font_folder.h). On Linux fontconfig finds the system's fonts
// and the program carries none.
// Implementations: bundled_fonts_win32.cpp, bundled_fonts_posix.cpp.
#pragma once

#include <string>

namespace korvex::platform {

struct BundledFonts {
  bool carried = false;  // false: the system's fonts are used
  std::string folder;    // the folder as the font libraries open it (plain ASCII on Windows)
  std::string problem;   // not empty: the folder cannot be used, and why
};

BundledFonts bundledFonts();

}  // namespace korvex::platform
