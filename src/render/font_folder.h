// Drawing every text with the fonts of one folder and nothing else. The Windows package carries
// DejaVu Sans and Symbola in such a folder: Windows has neither, and Pango's own Windows font map
// sees only the fonts installed in the system. Here fontconfig gets a configuration of its own
// that holds just the folder's fonts, and Pango's fontconfig font map becomes this thread's
// default; fontconfig's fallback then draws each character with the first of those fonts that has
// it (DejaVu Sans for letters, Symbola for symbols and emoji).
#pragma once

#include <string>
#include <vector>

namespace korvex::render {

struct FontFolderUse {
  int fonts = 0;                        // the faces taken from the folder
  std::vector<std::string> unreadable;  // font files in it that hold no face fontconfig can read
  std::string problem;                  // not empty: nothing changed, and why
};

// Takes the folder's .ttf, .otf and .ttc files. `folder` is passed to fontconfig and FreeType as
// it stands. Call before the first text is drawn: layouts made earlier keep their font map.
FontFolderUse drawWithFontFolder(const std::string& folder);

}  // namespace korvex::render
