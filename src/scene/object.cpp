/*
 * Gives object kinds readable names and works out visibility by walking up the parent chain.
 */
#include "scene/object.h"

#include <stdexcept>

namespace korvex::scene {

std::string_view toString(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Plane:
      return "plane";
    case ObjectKind::TextLayer:
      return "text layer";
    case ObjectKind::Text3D:
      return "3D text";
    case ObjectKind::ImagePlane:
      return "image plane";
  }
  throw std::logic_error("scene: unknown ObjectKind value");
}

bool isShown(const SceneObject& object) {
  // Starts at the object itself and ends at the null parent of a top-level object, so one hidden
  // ancestor hides it.
  for (const SceneObject* o = &object; o != nullptr; o = o->parent()) {
    if (!o->visible) return false;
  }
  return true;
}

}  // namespace korvex::scene
