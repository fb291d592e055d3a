/*
 * Advances floats linearly and hands finish events to the caller's post function. start registers
 * an animation in running_, step writes the due ones and removes those that end, and nextDeadline
 * tells when step next has work. Because step iterates over running_, post must queue events, not
 * run them: a handler calling start could invalidate the iterator.
 */
#include "scene/animations.h"

#include <algorithm>
#include <stdexcept>

namespace korvex::scene {

void AnimationSet::start(float& target, float stop, Duration length, Event onFinish, Duration now,
                         const PostFn& post, std::string label) {
  if (length.count() < 0) {
    throw std::invalid_argument("scene: animation " + label + " has a negative duration");
  }
  // Done before the zero-length case, so an immediate set also cancels the older animation.
  std::erase_if(running_, [&](const Animation& a) { return a.target == &target; });
  if (length.count() == 0) {
    target = stop;
    if (onFinish) post(std::move(onFinish));
    return;
  }
  running_.push_back(Animation{&target, target, stop, now, length, now + std::min(frameStep_, length),
                               std::move(onFinish), std::move(label)});
}

bool AnimationSet::step(Duration now, const PostFn& post) {
  bool stepped = false;
  for (auto it = running_.begin(); it != running_.end();) {
    Animation& a = *it;
    if (a.nextStep > now) {
      ++it;
      continue;
    }
    stepped = true;
    const Duration elapsed = now - a.start;
    if (elapsed >= a.length) {
      *a.target = a.to;
      // Taken out before erase destroys the element that a refers to.
      Event finish = std::move(a.onFinish);
      it = running_.erase(it);
      if (finish) post(std::move(finish));
      continue;
    }
    const double fraction = static_cast<double>(elapsed.count()) / static_cast<double>(a.length.count());
    *a.target = static_cast<float>(a.from + (static_cast<double>(a.to) - a.from) * fraction);
    // Frames are counted from the start, so late calls cause no drift: with 16 ms frames and 40 ms
    // elapsed, the next step is at 48 ms, or at the end if sooner.
    const auto framesDone = elapsed / frameStep_;
    a.nextStep = std::min(a.start + (framesDone + 1) * frameStep_, a.start + a.length);
    ++it;
  }
  return stepped;
}

std::optional<Duration> AnimationSet::nextDeadline() const {
  std::optional<Duration> next;
  for (const Animation& a : running_) {
    if (!next || a.nextStep < *next) next = a.nextStep;
  }
  return next;
}

bool AnimationSet::isRunning(const float& target) const {
  return std::any_of(running_.begin(), running_.end(),
                     [&](const Animation& a) { return a.target == &target; });
}

}  // namespace korvex::scene
