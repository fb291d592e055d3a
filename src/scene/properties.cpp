/*
 * Maps path names to float fields of a scene object through one constant table. The mutable lookup
 * returns a reference to the field itself, so a caller can read it, write it or keep it as an
 * animation target while the object lives. The const lookup and the list of paths are both derived
 * from the same table.
 */
#include "scene/properties.h"

#include <array>
#include <stdexcept>
#include <string>

namespace korvex::scene {
namespace {

struct PropertyEntry {
  std::string_view path;
  float& (*field)(SceneObject&);
};

// The count must match the rows: a larger one would add an entry with an empty path and a null
// accessor, which an empty path would then match.
constexpr std::array<PropertyEntry, 13> kProperties{{
    {"Position.X", [](SceneObject& o) -> float& { return o.position.x; }},
    {"Position.Y", [](SceneObject& o) -> float& { return o.position.y; }},
    {"Position.Z", [](SceneObject& o) -> float& { return o.position.z; }},
    {"Scale.X", [](SceneObject& o) -> float& { return o.scale.x; }},
    {"Scale.Y", [](SceneObject& o) -> float& { return o.scale.y; }},
    {"Scale.Z", [](SceneObject& o) -> float& { return o.scale.z; }},
    {"RotationAngle.X", [](SceneObject& o) -> float& { return o.rotationAngle.x; }},
    {"RotationAngle.Y", [](SceneObject& o) -> float& { return o.rotationAngle.y; }},
    {"RotationAngle.Z", [](SceneObject& o) -> float& { return o.rotationAngle.z; }},
    {"Width", [](SceneObject& o) -> float& { return o.width; }},
    {"Height", [](SceneObject& o) -> float& { return o.height; }},
    {"Depth", [](SceneObject& o) -> float& { return o.depth; }},
    {"Opacity", [](SceneObject& o) -> float& { return o.opacity; }},
}};

// Built from the table at compile time, so a new row shows up here by itself; the list in the
// error text below is written by hand.
constexpr std::array<std::string_view, kProperties.size()> kPaths = [] {
  std::array<std::string_view, kProperties.size()> paths{};
  for (std::size_t i = 0; i < kProperties.size(); ++i) paths[i] = kProperties[i].path;
  return paths;
}();

}  // namespace

float& property(SceneObject& object, std::string_view path) {
  for (const PropertyEntry& e : kProperties) {
    if (e.path == path) return e.field(object);
  }
  throw std::invalid_argument("scene: object '" + object.name() + "' has no float property '" +
                              std::string(path) +
                              "' (known: Position.X/Y/Z, Scale.X/Y/Z, RotationAngle.X/Y/Z, Width, "
                              "Height, Depth, Opacity)");
}

// Returns a copy, so the caller gets no way to write to the const object.
float property(const SceneObject& object, std::string_view path) {
  // The lookup never writes; the accessor table is shared with the mutable overload.
  return property(const_cast<SceneObject&>(object), path);
}

std::span<const std::string_view> propertyPaths() {
  return kPaths;
}

}  // namespace korvex::scene
