// A user of the headless program on the virtual clock, for the clicker's tests: presses at screen
// points with the fake mouse and clicks on scene objects, each action at its time from a timer of
// its own, so it may run inside any wait of the program (as a real user's input does). Also where
// the tests' casino table lies on the screen.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "clicker/calibration.h"
#include "platform/mouse_fake.h"
#include "scene/runtime.h"

namespace korvex::app {

// Where the test's casino table lies on the screen: the grid of the worked example, and the
// buttons in a row below it, 60 px apart.
inline constexpr std::array<clicker::TAds, 10> kCorners = {{{100, 100},
                                                            {220, 100},
                                                            {340, 100},
                                                            {460, 100},
                                                            {460, 130},
                                                            {460, 160},
                                                            {460, 190},
                                                            {340, 190},
                                                            {220, 190},
                                                            {100, 190}}};
inline clicker::TAds buttonAt(int slot) {
  return {100 + 60 * slot, 400};
}

// A user acting on the virtual clock: each action runs at its time, from a timer of its own, so it
// may run inside any wait of the program (as a real user's input does).
class User {
 public:
  User(scene::Runtime& rt, platform::FakeMouse& mouse) : rt_(rt), mouse_(mouse) {
    rt_.loop.addTimer("TestUser", std::chrono::milliseconds(50), true, [this] { step(); });
  }
  // Actions run in order, `gap` of clock time after the previous one.
  void then(std::function<void()> action, scene::Duration gap = std::chrono::milliseconds(250)) {
    if (actions_.empty()) last_ = rt_.loop.now();
    actions_.push_back({gap, std::move(action)});
  }
  // Presses the button at p and holds it until the program lets go of it (its capture does).
  void press(clicker::TAds p) {
    then([this, p] { mouse_.press({p.X, p.Y}); });
  }
  void click(const std::string& object) {
    then([this, object] { rt_.clickObject(object); });
  }
  bool idle() const { return actions_.empty(); }

 private:
  struct Action {
    scene::Duration gap;
    std::function<void()> run;
  };
  void step() {
    if (actions_.empty()) return;
    if (rt_.loop.now() - last_ < actions_.front().gap) return;
    last_ = rt_.loop.now();
    const std::function<void()> run = std::move(actions_.front().run);
    actions_.pop_front();  // before running: the action may wait, and further actions run inside it
    run();
  }
  scene::Runtime& rt_;
  platform::FakeMouse& mouse_;
  std::deque<Action> actions_;
  scene::Duration last_{0};
};

}  // namespace korvex::app
