// Linux and the BSDs name their display server in the environment; SDL_VIDEODRIVER names a video
// driver chosen by hand (which may need no display server). Other Unix systems always have a display.
#include <cstdlib>

#include "platform/display.h"

namespace korvex::platform {

std::string missingDisplay() {
#if defined(__linux__) || defined(__FreeBSD__)
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return {};
  return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
#else
  return {};
#endif
}

}  // namespace korvex::platform
