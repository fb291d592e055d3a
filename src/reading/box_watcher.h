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
//
// The pointer over the box (or near it) is no result: a page lights what lies under it, and a
// cursor drawn into the copy changes the picture. Ticks with the pointer there, and the few after it
// left while a hover effect fades, are not sampled, so the box's return to the picture it showed
// before is no new result. (A result repeated while the player holds the pointer on the box is
// missed rather than a picture of the pointer being entered.)
#pragma once

#include <optional>

#include "platform/rgb_image.h"

namespace korvex::reading {

// The same picture in the watcher's sense: the same size, every channel within kChannelTolerance.
bool samePicture(const platform::RgbImage& a, const platform::RgbImage& b);

class BoxWatcher {
 public:
  static constexpr int kSettledSamples = 3;
  static constexpr int kChannelTolerance = 12;
  // Ticks after the pointer left the box that are not sampled either: 500 ms, longer than a page's
  // hover transitions (typically 150 to 300 ms).
  static constexpr int kQuietTicksAfterPointer = 5;

  // One sample; the frame when it makes a new result.
  std::optional<platform::RgbImage> sample(const platform::RgbImage& frame);
  // This tick the pointer is over the box or near it: no sample is taken.
  void pointerNear();
  // The picture the box shows now when it has stood still for kSettledSamples samples and is not
  // blank; nullptr while it changes (an animation, a caption blinking). While the pointer is near
  // and until the box settles again after it, the picture that stood there when the pointer came,
  // as long as no sample since shows another.
  const platform::RgbImage* settledNow() const;
  void reset();

 private:
  std::optional<platform::RgbImage> candidate_;  // the picture being watched for settling
  int repeats_ = 0;                              // samples in a row equal to candidate_
  std::optional<platform::RgbImage> lastSettled_;
  bool changedSinceSettled_ = true;  // the box showed something else since lastSettled_
  int quietTicks_ = 0;               // ticks left that are not sampled after the pointer left
  std::optional<platform::RgbImage> beforePointer_;  // settled when the pointer came
};

}  // namespace korvex::reading
