// A fake screen for tests: one picture stands for the whole screen, at the origin; the test sets it
// or changes it between captures. Captures copy a rectangle of it and refuse what the real ports
// refuse (a rectangle not wholly on the screen, an all-black copy); a test can also make the next
// captures fail with a reason of its own. Every call to capture() is counted. The pointer is where
// the test puts it (nowhere at first).
#pragma once

#include <string>
#include <utility>

#include "platform/screen.h"

namespace korvex::platform {

class FakeScreen final : public ScreenPort {
 public:
  static constexpr int kUntilRecovered = -1;

  FakeScreen() = default;
  explicit FakeScreen(RgbImage whole) : screen_(std::move(whole)) {}

  // The whole screen; changes to it show in the next capture.
  void setPicture(RgbImage whole) { screen_ = std::move(whole); }
  RgbImage& picture() { return screen_; }
  const RgbImage& picture() const { return screen_; }

  // The next `times` captures (all of them with kUntilRecovered) fail with `reason`.
  void failNext(std::string reason, int times = kUntilRecovered) {
    failReason_ = std::move(reason);
    failuresLeft_ = times;
  }
  void recover() { failuresLeft_ = 0; }

  // Every call to capture(), failed ones included.
  int captures() const { return captures_; }

  void setPointer(std::optional<ScreenPoint> at) { pointer_ = at; }

  bool capture(ScreenRect rect, RgbImage& out, std::string& whyNot) override;
  std::optional<ScreenPoint> pointer() override { return pointer_; }
  ScreenRect desktop() override { return {0, 0, screen_.width, screen_.height}; }

 private:
  RgbImage screen_;
  std::string failReason_;
  int failuresLeft_ = 0;
  int captures_ = 0;
  std::optional<ScreenPoint> pointer_;
};

}  // namespace korvex::platform
