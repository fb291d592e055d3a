/*
 * Simulates a cursor and button and logs port calls through record(), whose list clicks() later
 * reads back. State changes come before the log entry, so the entry and the hook see the new
 * position.
 */
#include "platform/mouse_fake.h"

namespace korvex::platform {

void FakeMouse::record(MouseCallKind kind) {
  s_.calls.push_back({kind, s_.cursor});
  if (s_.onCall) s_.onCall(s_.calls.back());
}

ScreenPoint FakeMouse::cursorPos() {
  // Read before record(), whose hook may move the cursor.
  const ScreenPoint p = s_.cursor;
  record(MouseCallKind::CursorPos);
  return p;
}

void FakeMouse::moveCursor(ScreenPoint p) {
  s_.cursor = p;
  record(MouseCallKind::Move);
}

void FakeMouse::leftDown() {
  s_.buttonDown = true;
  record(MouseCallKind::LeftDown);
}

void FakeMouse::leftUp() {
  s_.buttonDown = false;
  record(MouseCallKind::LeftUp);
}

bool FakeMouse::leftButtonDown() {
  const bool down = s_.buttonDown;
  record(MouseCallKind::ButtonState);
  return down;
}

std::vector<ScreenPoint> FakeMouse::clicks() const {
  std::vector<ScreenPoint> out;
  bool pressed = false;
  for (const MouseCall& c : s_.calls) {
    if (c.kind == MouseCallKind::LeftDown) pressed = true;
    // A release with no press before it is no click; down, down, up gives one.
    if (c.kind == MouseCallKind::LeftUp && pressed) {
      out.push_back(c.at);
      pressed = false;
    }
  }
  return out;
}

}  // namespace korvex::platform
