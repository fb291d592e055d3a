// The scene runtime an application holds: scene data, event loop and camera together, with
// animation by object name and property path, and clicks by window point or by name.
// It holds no application state and opens no window.
#pragma once

#include <string>
#include <string_view>

#include "scene/camera.h"
#include "scene/clock.h"
#include "scene/event_loop.h"
#include "scene/hit_test.h"
#include "scene/scene.h"

namespace korvex::scene {

class Runtime {
 public:
  // The clock must outlive the runtime: a SteadyClock in the program, a VirtualClock in tests.
  explicit Runtime(Clock& clock) : loop(clock) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Scene scene;
  EventLoop loop;
  Camera camera;

  // Starts a linear animation of the object's float property `path` from its current value to `stop`
  // over `seconds` and returns at once. It replaces an animation of the same object and property
  // (whose finish event then never fires); `onFinish` is queued as an event when it completes.
  // Unknown objects or paths throw std::invalid_argument and start nothing.
  void animate(std::string_view object, std::string_view path, float stop, double seconds,
               Event onFinish = {});
  void animate(SceneObject& object, std::string_view path, float stop, double seconds, Event onFinish = {});
  bool isAnimating(std::string_view object, std::string_view path) const;

  // The name of the object a click at this window point would reach; empty when none.
  std::string hitTest(float windowX, float windowY) const;
  Vec2 windowPointOf(std::string_view object, float localX = 0, float localY = 0) const;

  // A mouse click at a window point: calls the handler of the object hit, if it has one (an object
  // without a handler swallows the click). Returns the name of the object hit, empty when none.
  std::string click(float windowX, float windowY);
  // A click as a pointer makes it, in two halves: the press remembers the object under it and fires
  // nothing; the release fires that object's handler only when it lands on the same object (a press
  // on one object released over another, or over nothing, clicks nothing). A release returns the
  // name of the object clicked, empty when none.
  void press(float windowX, float windowY);
  std::string release(float windowX, float windowY);
  // Calls the object's handler directly when it and its ancestors are visible; returns whether the
  // click was delivered. Throws std::invalid_argument for an unknown name.
  bool clickObject(std::string_view object);

 private:
  std::string pressed_;  // the object under the last press not yet released; empty when none
};

}  // namespace korvex::scene
