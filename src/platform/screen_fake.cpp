/*
 * Serves captures from a stored picture, testing in order for a scripted failure, a rectangle
 * outside the picture and an all-black copy. `out` is written only when all three tests pass.
 */
#include "platform/screen_fake.h"

#include <algorithm>

#include "platform/screen_refusals.h"

namespace korvex::platform {

bool FakeScreen::capture(ScreenRect rect, RgbImage& out, std::string& whyNot) {
  ++captures_;
  if (failuresLeft_ != 0) {
    // A negative count is never lowered, so those failures last until recover() or a new
    // failNext().
    if (failuresLeft_ > 0) --failuresLeft_;
    whyNot = failReason_;
    return false;
  }
  if (std::string outside = screen_refusals::outsideBounds(rect, {0, 0, screen_.width, screen_.height});
      !outside.empty()) {
    whyNot = std::move(outside);
    return false;
  }
  RgbImage copy(rect.width, rect.height);
  const auto rowBytes = static_cast<std::ptrdiff_t>(rect.width) * 3;
  for (int y = 0; y < rect.height; ++y) {
    // The two pictures can differ in width, so rows are copied singly.
    const auto from = screen_.rgb.begin() + static_cast<std::ptrdiff_t>(screen_.offset(rect.x, rect.y + y));
    std::copy(from, from + rowBytes, copy.rgb.begin() + static_cast<std::ptrdiff_t>(copy.offset(0, y)));
  }
  if (screen_refusals::allBlack(copy)) {
    whyNot = screen_refusals::allBlackReason();
    return false;
  }
  out = std::move(copy);
  return true;
}

}  // namespace korvex::platform
