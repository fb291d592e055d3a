#include "platform/bundled_fonts.h"

namespace korvex::platform {

int registerBundledFonts() {
  return 0;
}

}  // namespace korvex::platform
