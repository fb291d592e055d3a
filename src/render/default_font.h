// The family a text is drawn in when it names none.
// On Linux "DejaVu Sans": fontconfig falls back to Symbola and Noto Color Emoji by itself for
// the symbols and emoji it lacks. Pango's Windows backend has no such fallback, so there the family
// is a list tried in order, "DejaVu Sans,Symbola" (both carried in the package's fonts folder,
// see platform/bundled_fonts.h).
// Implementations: default_font_fontconfig.cpp, default_font_win32.cpp.
#pragma once

namespace korvex::render {

const char* defaultFontFamily();

}  // namespace korvex::render
