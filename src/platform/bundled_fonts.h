// Fonts the package carries beside the program. On Windows, which has neither DejaVu Sans nor
// Symbola, the package puts their .ttf files in a "fonts" folder next to korvex.exe; they are made
// known to this process only, before any text is drawn. On Linux fontconfig finds the system's
// fonts and there is nothing to do.
// Implementations: bundled_fonts_win32.cpp, bundled_fonts_posix.cpp.
#pragma once

namespace korvex::platform {

// Registers every .ttf and .otf file in <program's folder>/fonts and returns how many were taken;
// says on standard error when the folder is missing or a file is refused. 0 on Linux.
int registerBundledFonts();

}  // namespace korvex::platform
