/*
 * Builds object matrices by multiplication, with the rightmost factor acting on a point first.
 */
#include "scene/transform.h"

namespace korvex::scene {

Mat4 rotationMatrix(Vec3 r) {
  return rotationX(r.x) * rotationY(r.y) * rotationZ(r.z);
}

Mat4 localMatrix(const SceneObject& object) {
  return translation(object.position) * rotationMatrix(object.rotationAngle) * scaling(object.scale);
}

Mat4 worldMatrix(const SceneObject& object) {
  const Mat4 local = localMatrix(object);
  // Recurses up to the root, so the parent chain must never loop.
  return object.parent() == nullptr ? local : worldMatrix(*object.parent()) * local;
}

}  // namespace korvex::scene
