// Where objects appear in the window and which one a window point lands on: rays through the camera
// against each object's rectangle. It reads the scene; it never calls click handlers.
#pragma once

#include <optional>
#include <string_view>

#include "scene/camera.h"
#include "scene/scene.h"

namespace korvex::scene {

struct Hit {
  const SceneObject* object = nullptr;
  float depth = 0;  // distance along the view axis
  Vec2 local;       // the hit point in the object's plane, in its own units (before its scale)
};

// Where `ray` meets the object's rectangle between the near and far planes, if it does. Ignores
// visibility and HitTest. An edge-on or zero-scaled object is never met.
std::optional<Hit> intersect(const SceneObject& object, const Ray& ray, const Camera& camera);

// The frontmost object at a window point that is shown (it and its ancestors visible) and
// hit-testable; on an exact depth tie the later-created one (drawn later) wins. Empty when none.
std::optional<Hit> hitTest(const Scene& scene, const Camera& camera, float windowX, float windowY);

// The window pixel where point (localX, localY) of the object's plane appears; (0, 0) is its centre.
// Throws std::invalid_argument for an unknown name.
Vec2 windowPointOf(const Scene& scene, const Camera& camera, std::string_view name, float localX = 0,
                   float localY = 0);

}  // namespace korvex::scene
