// One scene object as plain data: its kind, name, parent, pose, size, look and click handler.
// It does not draw, animate or hit-test itself; the scene owns it and other units read it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "scene/math3d.h"

namespace korvex::scene {

enum class ObjectKind {
  Plane,      // flat rectangle filled with a material
  TextLayer,  // flat rectangle showing text rendered at `TextLook::resolution`, a line per line break
  Text3D,     // extruded text, front face only, coloured by its material
  ImagePlane  // flat rectangle showing a bitmap
};

std::string_view toString(ObjectKind kind);

// Where a text layer puts its text across its width.
enum class TextAlign { Left, Centre, Right };

// How a text layer renders its text.
struct TextLook {
  std::string fontFamily;  // empty: the renderer's default face
  float fontSize = 12;     // in layer pixels
  bool bold = false;
  std::uint32_t color = 0xFF000000;  // ARGB
  float resolution = 50;             // layer pixels per scene unit
  bool twoSided = true;              // false: the back face is not drawn
  TextAlign align = TextAlign::Left;  // set when the layer is built
  bool middle = false;  // true: the lines stand in the middle of the layer's height, not at its top
};

// Every object is a rectangle of width × height in its local XY plane, centred on its origin;
// local (-width/2, -height/2) is the top-left corner of what it shows. The name, kind and parent
// are fixed at creation (the scene indexes objects by name); everything else may change freely.
class SceneObject {
 public:
  SceneObject(ObjectKind kind, std::string name, SceneObject* parent)
      : kind_(kind), name_(std::move(name)), parent_(parent) {}
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  ObjectKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  SceneObject* parent() const { return parent_; }

  // Pose in the parent's frame (the scene's frame for a top-level object), parent scale included.
  Vec3 position{};
  Vec3 scale{1, 1, 1};
  Vec3 rotationAngle{};  // Euler angles in degrees
  float width = 1;
  float height = 1;
  float depth = 0.001f;
  float opacity = 1;
  bool visible = true;
  bool hitTest = true;  // false: clicks pass through to what lies behind
  // false: drawn without writing the depth buffer, so it hides nothing drawn after it
  bool writesDepth = true;

  std::string material;  // name of a texture or colour material; empty for none
  std::string text;      // text layers and 3D texts
  TextLook look;         // text layers
  std::string bitmap;    // image planes: id of the bitmap shown

  std::function<void()> onClick;  // empty: the object swallows clicks without reacting

 private:
  ObjectKind kind_;
  std::string name_;
  SceneObject* parent_;
};

// True when the object and all its ancestors are visible: only then is it drawn or clicked.
bool isShown(const SceneObject& object);

}  // namespace korvex::scene
