/*
 * Supplies the default text family as a string literal, never freed.
 */
#include "render/default_font.h"

namespace korvex::render {

const char* defaultFontFamily() {
  return "DejaVu Sans";
}

}  // namespace korvex::render
