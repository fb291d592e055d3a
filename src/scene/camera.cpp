/*
 * Computes the camera's pose, matrices and pixel mappings afresh from its fields on each call, so
 * a changed field takes effect at once. The axes and position share one rotation about X; view
 * builds on them, project applies view and then projection, and rayThrough reverses project for a
 * pixel.
 */
#include "scene/camera.h"

#include <cmath>

namespace korvex::scene {

Vec3 Camera::position() const {
  return transformPoint(rotationX(armRotationX), {0, 0, -distance});
}
Vec3 Camera::forward() const {
  return transformVector(rotationX(armRotationX), {0, 0, 1});
}
Vec3 Camera::right() const {
  return transformVector(rotationX(armRotationX), {1, 0, 0});
}
Vec3 Camera::up() const {
  return transformVector(rotationX(armRotationX), {0, -1, 0});
}

Mat4 Camera::view() const {
  // Rows are the eye axes (right, up, backwards) in scene coordinates; right × up = backwards, so
  // this is a proper rotation followed by moving the camera to the origin.
  const Vec3 axes[3] = {right(), up(), -forward()};
  const Vec3 eye = position();
  Mat4 v;
  for (int row = 0; row < 3; ++row) {
    const Vec3 a = axes[row];
    v.at(row, 0) = a.x;
    v.at(row, 1) = a.y;
    v.at(row, 2) = a.z;
    // Moves the eye to the origin: for the eye itself the row gives dot(a, eye) - dot(a, eye) = 0.
    v.at(row, 3) = -dot(a, eye);
  }
  return v;
}

Mat4 Camera::projection() const {
  const float f = 1.0f / std::tan(radians(fovYDegrees) / 2);
  const float aspect = viewportWidth / viewportHeight;
  Mat4 p;
  p.at(0, 0) = f / aspect;
  p.at(1, 1) = f;
  p.at(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
  p.at(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
  // Makes clip w equal to -z, the depth in front of the camera, which project divides by.
  p.at(3, 2) = -1;
  p.at(3, 3) = 0;
  return p;
}

Vec2 Camera::project(Vec3 world) const {
  const Vec4 clip = projection() * (view() * Vec4{world.x, world.y, world.z, 1});
  const float ndcX = clip.x / clip.w;
  const float ndcY = clip.y / clip.w;
  return {(ndcX + 1) / 2 * viewportWidth, (1 - ndcY) / 2 * viewportHeight};
}

Ray Camera::rayThrough(float windowX, float windowY) const {
  const float tanHalf = std::tan(radians(fovYDegrees) / 2);
  const float ndcX = 2 * windowX / viewportWidth - 1;
  const float ndcY = 1 - 2 * windowY / viewportHeight;
  const float aspect = viewportWidth / viewportHeight;
  // Forward keeps a coefficient of 1, so the ray parameter stays a depth. In a 600 by 400 window,
  // point (600, 200) has ndcX 1 and ndcY 0, the middle of the right edge.
  return {position(), forward() + right() * (ndcX * tanHalf * aspect) + up() * (ndcY * tanHalf)};
}

}  // namespace korvex::scene
