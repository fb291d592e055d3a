// A point on the screen in physical pixels, origin at the top-left corner of the primary screen:
// what the mouse port and the screen port both speak.
#pragma once

namespace korvex::platform {

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

}  // namespace korvex::platform
