// Object matrices: local = translation × rotation × scale, world = parent's world × local.
// Shared by drawing and hit-testing so a click lands on what is drawn. No camera here.
#pragma once

#include "scene/math3d.h"
#include "scene/object.h"

namespace korvex::scene {

// Rotation = Rx · Ry · Rz: the Z turn applies first, in the object's own frame, then Y, then X.
// So an object tilted about X and turning about Y spins about its own (tilted) vertical axis.
Mat4 rotationMatrix(Vec3 rotationAngleDegrees);
Mat4 localMatrix(const SceneObject& object);
Mat4 worldMatrix(const SceneObject& object);

}  // namespace korvex::scene
