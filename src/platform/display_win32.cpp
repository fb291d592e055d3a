// A Windows session always has a desktop to open a window on.
#include "platform/display.h"

namespace korvex::platform {

std::string missingDisplay() {
  return {};
}

}  // namespace korvex::platform
