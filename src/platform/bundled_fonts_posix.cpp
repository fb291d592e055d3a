/*
 * The default values already mean no carried fonts and no problem.
 */
#include "platform/bundled_fonts.h"

namespace korvex::platform {

BundledFonts bundledFonts() {
  return {};
}

}  // namespace korvex::platform
