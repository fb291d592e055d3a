// Watches the result box, one sample every 100 ms, and says when it shows a new result. A frame
// counts only once it is settled: the same picture in kSettledSamples samples in a row. A new result
// is a settled frame that differs from the last settled one, or any settled frame after the box
// showed something else in between (an animation, a blank), so the same number twice counts twice
// when the client changes the box between spins. A blank box (one colour) is never a result. The
// first settled frame after start or reset() is a result.
//
// The same picture: the same size, and every channel of every pixel within kChannelTolerance of the
// other's, so the small differences of a client's scaled or dithered drawing between two samples do
// not read as a change, while a digit that changes moves many pixels much further. A blank box is
// one where every pixel is the same colour as the first in that sense. "Something else in between"
// is any one sample that is not the same picture as the last settled frame: an animation or blank
// seen in a single sample counts.
#pragma once

#include <optional>

#include "platform/rgb_image.h"

namespace korvex::reading {

class BoxWatcher {
 public:
  static constexpr int kSettledSamples = 3;
  static constexpr int kChannelTolerance = 12;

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
