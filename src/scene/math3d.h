// Small vector and 4x4 matrix types for the scene: column vectors, column-major storage (ready for
// glUniformMatrix4fv), rotations in degrees. Just arithmetic: no camera, no scene knowledge.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace korvex::scene {

struct Vec2 {
  float x = 0;
  float y = 0;
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

struct Vec4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, Vec3 a) {
  return a * s;
}
inline float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) {
  return std::sqrt(dot(a, a));
}

inline float radians(float degrees) {
  return degrees * std::numbers::pi_v<float> / 180.0f;
}

// m[column * 4 + row]; a point p maps to M * (p, 1).
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
  float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
  const float* data() const { return m.data(); }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
      r.at(row, col) = s;
    }
  }
  return r;
}

inline Vec4 operator*(const Mat4& a, Vec4 v) {
  auto row = [&](int r) { return a.at(r, 0) * v.x + a.at(r, 1) * v.y + a.at(r, 2) * v.z + a.at(r, 3) * v.w; };
  return {row(0), row(1), row(2), row(3)};
}

// M * (p, 1) without the perspective divide (for affine matrices).
inline Vec3 transformPoint(const Mat4& a, Vec3 p) {
  const Vec4 r = a * Vec4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

// M * (v, 0): a direction, unaffected by translation.
inline Vec3 transformVector(const Mat4& a, Vec3 v) {
  const Vec4 r = a * Vec4{v.x, v.y, v.z, 0};
  return {r.x, r.y, r.z};
}

inline Mat4 translation(Vec3 t) {
  Mat4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

inline Mat4 scaling(Vec3 s) {
  Mat4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

// Right-hand rotations: about X turns +Y towards +Z, about Y turns +Z towards +X, about Z turns +X
// towards +Y.
inline Mat4 rotationX(float degrees) {
  const float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  Mat4 r;
  r.at(1, 1) = c;
  r.at(1, 2) = -s;
  r.at(2, 1) = s;
  r.at(2, 2) = c;
  return r;
}

inline Mat4 rotationY(float degrees) {
  const float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  Mat4 r;
  r.at(0, 0) = c;
  r.at(0, 2) = s;
  r.at(2, 0) = -s;
  r.at(2, 2) = c;
  return r;
}

inline Mat4 rotationZ(float degrees) {
  const float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  Mat4 r;
  r.at(0, 0) = c;
  r.at(0, 1) = -s;
  r.at(1, 0) = s;
  r.at(1, 1) = c;
  return r;
}

}  // namespace korvex::scene
