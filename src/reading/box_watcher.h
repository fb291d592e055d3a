// Watches the result box, one sample every 100 ms, and says when it shows a new result. A frame
// counts only once it is settled: the same picture in kSettledSamples samples in a row. A new result
// is a settled frame that differs from the last settled one, or any settled frame after the box
// showed something else in between (an animation, a blank), so the same number twice counts twice
// when the client changes the box between spins. A blank box (one colour) is never a result. The
// first settled frame after start or reset() is a result.
#pragma once

#include <optional>

#include "platform/rgb_image.h"

namespace korvex::reading {

class BoxWatcher {
 public:
  static constexpr int kSettledSamples = 3;

  // One sample; the frame when it makes a new result.
  std::optional<platform::RgbImage> sample(const platform::RgbImage& frame);
  void reset();

 private:
  std::optional<platform::RgbImage> candidate_;  // the picture being watched for settling
  int repeats_ = 0;                              // samples in a row equal to candidate_
  std::optional<platform::RgbImage> lastSettled_;
  bool changedSinceSettled_ = true;  // the box showed something else since lastSettled_
};

}  // namespace korvex::reading
