// The viewpoint: a perspective camera on an arm pivoting about the scene's X axis, its OpenGL view
// and projection matrices, projection of world points to window pixels and rays back through them.
#pragma once

#include "scene/math3d.h"

namespace korvex::scene {

// A ray from the camera, origin + t * direction. `direction` has a unit component along the view
// axis, so t is the depth in front of the camera.
struct Ray {
  Vec3 origin;
  Vec3 direction;
};

// Scene frame: X right, Y down, Z away from the viewer. The camera rests `distance` units before the
// origin (at -Z) and is swung about X by `armRotationX` degrees, looking at the origin. At the
// default -20° it sits at about (0, -6.84, -18.79) looking down 20°, and a plane turned to
// RotationAngle.X 340 faces it squarely.
struct Camera {
  float fovYDegrees = 45;
  float nearPlane = 1;
  float farPlane = 1000;
  float distance = 20;
  float armRotationX = -20;
  // The window's client area in the units clicks arrive in (logical pixels).
  float viewportWidth = 600;
  float viewportHeight = 400;

  Vec3 position() const;
  Vec3 forward() const;  // unit vector towards the origin
  Vec3 right() const;    // window +x
  Vec3 up() const;       // window -y

  // OpenGL conventions: the view matrix maps the scene frame to eye space (x right, y up, looking
  // down -z); the projection maps eye space to clip space with depth -1 at the near plane and +1 at
  // the far plane.
  Mat4 view() const;
  Mat4 projection() const;

  // The window pixel (origin top-left, y down) where a world point appears.
  Vec2 project(Vec3 world) const;
  // The ray through a window pixel.
  Ray rayThrough(float windowX, float windowY) const;
};

}  // namespace korvex::scene
