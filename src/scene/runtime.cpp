/*
 * Ties scene, camera and event loop together. Animations resolve an object and a path to a float
 * field and hand that field to the loop. Pointer clicks go through the hit test, while clicks by
 * name skip it and only ask for visibility. Each kind of click ends in the same handler call, and
 * press and release share the remembered name between them.
 */
#include "scene/runtime.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "scene/properties.h"

namespace korvex::scene {
namespace {

void callHandler(const SceneObject& object) {
  const Event handler = object.onClick;  // the handler may replace onClick while it runs
  if (handler) handler();
}

}  // namespace

void Runtime::animate(std::string_view object, std::string_view path, float stop, double seconds,
                      Event onFinish) {
  animate(scene.at(object), path, stop, seconds, std::move(onFinish));
}

void Runtime::animate(SceneObject& object, std::string_view path, float stop, double seconds,
                      Event onFinish) {
  // The path is resolved and the duration checked before the loop is touched, so a bad argument
  // leaves a running animation alone.
  float& target = property(object, path);
  std::string label = object.name() + "." + std::string(path);
  // NaN compares false with 0, so the finite test is what catches it.
  if (!std::isfinite(seconds) || seconds < 0) {
    throw std::invalid_argument("scene: animation " + label + " needs a finite, non-negative duration");
  }
  const auto length = std::chrono::round<Duration>(std::chrono::duration<double>(seconds));
  loop.animate(target, stop, length, std::move(onFinish), std::move(label));
}

bool Runtime::isAnimating(std::string_view object, std::string_view path) const {
  // Resolves to the same field reference that animate() hands to the loop.
  return loop.isAnimating(property(scene.at(object), path));
}

std::string Runtime::hitTest(float windowX, float windowY) const {
  const auto hit = scene::hitTest(scene, camera, windowX, windowY);
  return hit ? hit->object->name() : std::string();
}

Vec2 Runtime::windowPointOf(std::string_view object, float localX, float localY) const {
  return scene::windowPointOf(scene, camera, object, localX, localY);
}

std::string Runtime::click(float windowX, float windowY) {
  const auto hit = scene::hitTest(scene, camera, windowX, windowY);
  if (!hit) return {};
  std::string name = hit->object->name();
  callHandler(*hit->object);
  return name;
}

void Runtime::press(float windowX, float windowY) { pressed_ = hitTest(windowX, windowY); }

std::string Runtime::release(float windowX, float windowY) {
  // Taking the name out first means each press serves one release at most; a second release finds
  // it empty and clicks nothing.
  const std::string pressed = std::exchange(pressed_, {});
  if (pressed.empty()) return {};
  const auto hit = scene::hitTest(scene, camera, windowX, windowY);
  if (!hit || hit->object->name() != pressed) return {};
  callHandler(*hit->object);
  return pressed;
}

bool Runtime::clickObject(std::string_view object) {
  const SceneObject& target = scene.at(object);
  // Only visibility counts here, not the object's hitTest flag or what covers it; a shown object
  // without a handler still returns true.
  if (!isShown(target)) return false;
  callHandler(target);
  return true;
}

}  // namespace korvex::scene
