// A fake mouse for tests and headless runs: a cursor position and a button state that a test sets,
// and a record of every call the program made. It never touches the real pointer.
#pragma once

#include <functional>
#include <vector>

#include "platform/mouse.h"

namespace korvex::platform {

enum class MouseCallKind { CursorPos, Move, LeftDown, LeftUp, ButtonState };

struct MouseCall {
  MouseCallKind kind;
  ScreenPoint at;  // the cursor after the call (for Move: where it was put)
  bool operator==(const MouseCall&) const = default;
};

// The fake's whole state.
struct FakeMouseState {
  ScreenPoint cursor;
  bool buttonDown = false;
  std::vector<MouseCall> calls;
  // Runs after every recorded call, e.g. to play a user who moves the mouse during a job.
  std::function<void(const MouseCall&)> onCall;
};

class FakeMouse final : public MousePort {
 public:
  // Called by a test: the user moves the mouse, presses or lets go of the button.
  void setCursor(ScreenPoint p) { s_.cursor = p; }
  void setButton(bool down) { s_.buttonDown = down; }
  // The user presses the button at p and holds it.
  void press(ScreenPoint p) {
    s_.cursor = p;
    s_.buttonDown = true;
  }

  FakeMouseState& state() { return s_; }
  const std::vector<MouseCall>& calls() const { return s_.calls; }
  // The points of every completed synthetic click (a press followed by a release), in order.
  std::vector<ScreenPoint> clicks() const;
  void clear() { s_.calls.clear(); }

  ScreenPoint cursorPos() override;
  void moveCursor(ScreenPoint p) override;
  void leftDown() override;
  void leftUp() override;  // also lets go of a press the test made
  bool leftButtonDown() override;

 private:
  void record(MouseCallKind kind);
  FakeMouseState s_;
};

}  // namespace korvex::platform
