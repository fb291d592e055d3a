// The family a text is drawn in when it names none: "DejaVu Sans". Fontconfig falls back to other
// fonts for the symbols and emoji it lacks: on Linux to the system's (Symbola, Noto Color Emoji),
// on Windows to Symbola, carried in the package's fonts folder (render/font_folder.h).
#pragma once

namespace korvex::render {

const char* defaultFontFamily();

}  // namespace korvex::render
