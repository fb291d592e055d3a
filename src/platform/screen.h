// The screen port: copies a rectangle of the screen into an RGB picture, for reading each new result
// off a casino client's window. It knows nothing of casinos or numbers; the result reader is its user.
// Implementations: screen_x11.cpp (XGetImage of the root window, Linux), screen_win32.cpp (BitBlt
// from the screen's DC into a DIB section, Windows) and screen_fake.cpp (serves pictures a test
// gives it).
//
// Positions are physical screen pixels, origin at the top-left corner of the primary screen: the
// same pixels the mouse port reports (platform/mouse.h), so a box whose corners the player clicked
// during calibration is copied exactly.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/screen_point.h"

#include "platform/rgb_image.h"

namespace korvex::platform {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};


class ScreenPort {
 public:
  virtual ~ScreenPort() = default;

  // Copies `rect` into `out` (resized to the rectangle). False, with the reason in `whyNot` as a
  // phrase for the message line ("the screen cannot be read: ..."), when it cannot: the rectangle
  // is not wholly on the screen, the server refused the copy, or the copy came back all black
  // (a compositor that hides other windows' pixels).
  virtual bool capture(ScreenRect rect, RgbImage& out, std::string& whyNot) = 0;

  // Where the pointer is now, whoever moved it (the player, or Korvex's own clicks); nullopt when
  // it cannot be told (the pointer on another X screen, the call refused).
  virtual std::optional<ScreenPoint> pointer() = 0;

  // The rectangle every monitor lies in (the primary's top-left corner at the origin; others may
  // lie at negative positions on Windows); an empty rectangle when it cannot be told.
  virtual ScreenRect desktop() = 0;
};

// The real port of the platform the program was built for; nullptr when the screen cannot be read
// at all (no X display, Wayland without X access), with the reason in `whyNot`. Called once by
// main() at start.
std::shared_ptr<ScreenPort> makeSystemScreen(std::string& whyNot);

}  // namespace korvex::platform
