// The mouse port: the system cursor and the left button, as the clicker needs them. It knows
// nothing of casinos, calibration or timers; the clicker is its only user.
// Implementations: mouse_x11.cpp (Xlib + XTest, Linux), mouse_win32.cpp (Win32 input functions,
// Windows) and mouse_fake.cpp (records every call, for tests and headless runs).
//
// Positions are physical screen pixels in both directions, origin at the top-left corner of the
// primary screen: what cursorPos() reports is exactly what moveCursor() takes, so a point captured
// during calibration is clicked again at the same place whatever the display scaling.
#pragma once

#include <memory>
#include <string>

#include "platform/screen_point.h"

namespace korvex::platform {

class MousePort {
 public:
  virtual ~MousePort() = default;

  // Called by the calibration's capture tick (every 100 ms while it waits for a click: once to follow
  // the cursor, once more when the button is down) and by the mouse driver's tick (every 200 ms while
  // a click job runs) to see where the cursor is now.
  virtual ScreenPoint cursorPos() = 0;

  // Called by the mouse driver's tick when the cursor is not yet on the job's target: puts the
  // cursor at `p` at once.
  virtual void moveCursor(ScreenPoint p) = 0;

  // Called by the mouse driver's tick, press then release, for each click of a job: one left click
  // at the cursor's position, delivered to whatever window lies under it.
  virtual void leftDown() = 0;
  // Also called by the calibration's capture tick right after it has seen the user's press, so the
  // click completes in the window under the cursor at once.
  virtual void leftUp() = 0;

  // Called by the calibration's capture tick: whether the left button is down now, anywhere on the
  // screen (sampled, not queued: a press and release between two calls is not seen).
  virtual bool leftButtonDown() = 0;
};

// The real port of the platform the program was built for; nullptr when it cannot be had (no X
// display, no XTest extension), with the reason in `whyNot`. Called once by main() at start.
std::shared_ptr<MousePort> makeSystemMouse(std::string& whyNot);

}  // namespace korvex::platform
