// Float properties of a scene object by path name ("Position.X", "Scale.Y", "Width", "Opacity" ...),
// the names handlers and animations use. Lookup only: no animation, no change notification.
#pragma once

#include <span>
#include <string_view>

#include "scene/object.h"

namespace korvex::scene {

// The property at `path` of `object`. Throws std::invalid_argument naming the object and the path
// when the path is not one of propertyPaths().
float& property(SceneObject& object, std::string_view path);
float property(const SceneObject& object, std::string_view path);

// Every accepted path: Position.X/Y/Z, Scale.X/Y/Z, RotationAngle.X/Y/Z, Width, Height, Depth, Opacity.
std::span<const std::string_view> propertyPaths();

}  // namespace korvex::scene
