#include "reading/box_watcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace korvex::reading {

namespace {

bool near(std::uint8_t a, std::uint8_t b) {
  return std::abs(int{a} - int{b}) <= BoxWatcher::kChannelTolerance;
}

}  // namespace

bool samePicture(const platform::RgbImage& a, const platform::RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return false;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    if (!near(a.rgb[i], b.rgb[i])) return false;
  }
  return true;
}

namespace {

// One colour: every pixel within the tolerance of the first. A picture without pixels is blank too.
bool isBlank(const platform::RgbImage& frame) {
  if (frame.rgb.size() < 3) return true;
  for (std::size_t i = 3; i < frame.rgb.size(); ++i) {
    if (!near(frame.rgb[i], frame.rgb[i % 3])) return false;
  }
  return true;
}

}  // namespace

std::optional<platform::RgbImage> BoxWatcher::sample(const platform::RgbImage& frame) {
  if (quietTicks_ > 0) {
    --quietTicks_;
    return std::nullopt;
  }
  if (beforePointer_ && !samePicture(frame, *beforePointer_)) beforePointer_.reset();
  if (lastSettled_ && !samePicture(frame, *lastSettled_)) changedSinceSettled_ = true;
  if (candidate_ && samePicture(frame, *candidate_)) {
    repeats_ = std::min(repeats_ + 1, kSettledSamples + 1);  // a box that stays for days counts no further
  } else {
    candidate_ = frame;
    repeats_ = 1;
  }
  // Only the sample that settles the frame decides; the ones after it, still the same, do not.
  if (repeats_ != kSettledSamples) return std::nullopt;
  if (isBlank(frame)) {
    changedSinceSettled_ = true;
    return std::nullopt;
  }
  if (lastSettled_ && !changedSinceSettled_) return std::nullopt;
  lastSettled_ = frame;
  changedSinceSettled_ = false;
  return frame;
}

void BoxWatcher::pointerNear() {
  if (quietTicks_ == 0) {
    const platform::RgbImage* settled = settledNow();
    beforePointer_ = settled ? std::optional<platform::RgbImage>(*settled) : std::nullopt;
  }
  quietTicks_ = kQuietTicksAfterPointer;
  // What stood still before the pointer came starts settling anew once it has gone.
  candidate_.reset();
  repeats_ = 0;
}

const platform::RgbImage* BoxWatcher::settledNow() const {
  if (quietTicks_ == 0 && candidate_ && repeats_ >= kSettledSamples && !isBlank(*candidate_)) return &*candidate_;
  return beforePointer_ ? &*beforePointer_ : nullptr;
}

void BoxWatcher::reset() {
  *this = BoxWatcher();
}

}  // namespace korvex::reading
