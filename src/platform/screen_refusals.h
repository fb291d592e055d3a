// What every screen port refuses alike, so the fake refuses what the real ports do: a rectangle
// that is empty or not wholly inside the screen's bounds, and a copy that came back all black.
// Private to the screen ports (screen_x11.cpp, screen_win32.cpp, screen_fake.cpp).
#pragma once

#include <string>

#include "platform/rgb_image.h"
#include "platform/screen.h"

namespace korvex::platform::screen_refusals {

// Empty when `rect` lies wholly inside `bounds` (the whole screen); otherwise why it cannot be
// copied, as a phrase for the message line.
inline std::string outsideBounds(ScreenRect rect, ScreenRect bounds) {
  const auto text = [](ScreenRect r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
  };
  if (rect.width <= 0 || rect.height <= 0) return "the rectangle " + text(rect) + " is empty";
  // In 64 bits: x + width overflows no int the caller may pass.
  const long long right = static_cast<long long>(rect.x) + rect.width;
  const long long bottom = static_cast<long long>(rect.y) + rect.height;
  if (rect.x < bounds.x || rect.y < bounds.y || right > static_cast<long long>(bounds.x) + bounds.width ||
      bottom > static_cast<long long>(bounds.y) + bounds.height) {
    return "the rectangle " + text(rect) + " is not wholly on the screen (" + text(bounds) + ")";
  }
  return {};
}

// A copy whose every pixel is black: what compositors and Wayland sessions hand a program that may
// not see other windows, and never a result box worth reading.
inline bool allBlack(const RgbImage& image) {
  for (std::uint8_t v : image.rgb) {
    if (v != 0) return false;
  }
  return true;
}

inline const char* allBlackReason() {
  return "the copy came back all black (the desktop hides other windows' pixels from programs, as "
         "compositors and Wayland sessions do)";
}

}  // namespace korvex::platform::screen_refusals
