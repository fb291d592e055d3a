/*
 * Supplies a comma-separated family list, so Pango tries Symbola after DejaVu Sans.
 */
#include "render/default_font.h"

namespace korvex::render {

const char* defaultFontFamily() {
  return "DejaVu Sans,Symbola";
}

}  // namespace korvex::render
