// Linear float animations on the loop's clock: each moves one float from its value at the start to
// a stop value, stepping once per frame. Replacing and finishing are handled here; drawing is not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scene/clock.h"
#include "scene/timers.h"

namespace korvex::scene {

class AnimationSet {
 public:
  explicit AnimationSet(Duration frameStep) : frameStep_(frameStep) {}

  // Starts animating `target` from its current value to `stop` over `length`. An animation already
  // running on the same target is dropped without its finish event. A zero length sets the value at
  // once and posts `onFinish`; a negative one throws std::invalid_argument. `target` must outlive
  // the animation.
  void start(float& target, float stop, Duration length, Event onFinish, Duration now, const PostFn& post,
             std::string label = {});

  // Updates the animations whose next frame is due at `now` to their exact value at `now`. One
  // that reaches its end gets exactly its stop value, is removed and its finish event is posted.
  // Returns whether any animation was updated.
  bool step(Duration now, const PostFn& post);

  // Time of the next frame step or end, whichever comes first, over all animations.
  std::optional<Duration> nextDeadline() const;

  bool isRunning(const float& target) const;
  std::size_t size() const { return running_.size(); }
  Duration frameStep() const { return frameStep_; }

 private:
  struct Animation {
    float* target;
    float from;
    float to;
    Duration start;
    Duration length;
    Duration nextStep;
    Event onFinish;
    std::string label;  // "object.Path", for debugging
  };

  Duration frameStep_;
  std::vector<Animation> running_;
};

}  // namespace korvex::scene
