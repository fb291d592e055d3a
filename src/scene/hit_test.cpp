#include "scene/hit_test.h"

#include <cmath>

#include "scene/transform.h"

namespace korvex::scene {

std::optional<Hit> intersect(const SceneObject& object, const Ray& ray, const Camera& camera) {
  // Solve origin + t·D = O + a·U + b·V, where O, U, V are the images of the object's local origin
  // and X and Y axes: columns [U V -D] times (a, b, t) equal origin - O (Cramer's rule).
  const Mat4 world = worldMatrix(object);
  const Vec3 o = transformPoint(world, {0, 0, 0});
  const Vec3 u = transformVector(world, {1, 0, 0});
  const Vec3 v = transformVector(world, {0, 1, 0});
  const Vec3 d = -ray.direction;
  const Vec3 r = ray.origin - o;
  const float det = dot(u, cross(v, d));
  // Edge-on within float noise (about 0.0006°): the plane shows as a line and takes no clicks.
  if (std::abs(det) <= 1e-5f * length(u) * length(v) * length(d)) return std::nullopt;
  const float a = dot(r, cross(v, d)) / det;
  const float b = dot(u, cross(r, d)) / det;
  const float t = dot(u, cross(v, r)) / det;
  const float depth = t * dot(ray.direction, camera.forward());
  if (depth < camera.nearPlane || depth > camera.farPlane) return std::nullopt;
  if (std::abs(a) > object.width / 2 || std::abs(b) > object.height / 2) return std::nullopt;
  return Hit{&object, depth, {a, b}};
}

std::optional<Hit> hitTest(const Scene& scene, const Camera& camera, float windowX, float windowY) {
  // Only the client area takes clicks: a point beyond it reaches nothing, whatever lies there.
  if (windowX < 0 || windowY < 0 || windowX >= camera.viewportWidth || windowY >= camera.viewportHeight) {
    return std::nullopt;
  }
  const Ray ray = camera.rayThrough(windowX, windowY);
  std::optional<Hit> best;
  for (const auto& object : scene.objects()) {
    if (!object->hitTest || !isShown(*object)) continue;
    const auto hit = intersect(*object, ray, camera);
    if (hit && (!best || hit->depth <= best->depth)) best = hit;
  }
  return best;
}

Vec2 windowPointOf(const Scene& scene, const Camera& camera, std::string_view name, float localX,
                   float localY) {
  return camera.project(transformPoint(worldMatrix(scene.at(name)), {localX, localY, 0}));
}

}  // namespace korvex::scene
