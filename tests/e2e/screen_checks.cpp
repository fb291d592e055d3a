#include "screen_checks.h"

#include <algorithm>
#include <cmath>

#include "scene/hit_test.h"

namespace korvex::e2e {

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Rgb fromArgb(std::uint32_t argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

bool shadeOf(Rgb c, Rgb colour) {
  const double dot = c.r * colour.r + c.g * colour.g + c.b * colour.b;
  const double norm = colour.r * colour.r + colour.g * colour.g + colour.b * colour.b;
  const double t = dot / norm;
  if (t < 0.45) return false;
  return std::abs(c.r - t * colour.r) < 24 && std::abs(c.g - t * colour.g) < 24 && std::abs(c.b - t * colour.b) < 24;
}

bool greenish(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 10; }

double agreement(const std::vector<Sample>& samples, int tolerance) {
  if (samples.empty()) return 0;
  const auto good = std::count_if(samples.begin(), samples.end(), [&](const auto& s) { return near(s.seen, s.expected, tolerance); });
  return static_cast<double>(good) / static_cast<double>(samples.size());
}

std::vector<Sample> samplesOf(const scene::Runtime& twin, const Image& image, float scale, const std::string& object) {
  const scene::SceneObject& o = twin.scene.at(object);
  const scene::Bitmap& b = twin.scene.texture(o.material).bitmap;
  std::vector<Sample> out;
  for (int y = 0; y < image.height; y += 2) {
    for (int x = 0; x < image.width; x += 2) {
      const float cx = (static_cast<float>(x) + 0.5f) / scale;
      const float cy = (static_cast<float>(y) + 0.5f) / scale;
      const auto hit = scene::hitTest(twin.scene, twin.camera, cx, cy);
      if (!hit || hit->object != &o) continue;
      const float u = hit->local.x / o.width + 0.5f;
      const float v = hit->local.y / o.height + 0.5f;
      const int tx = std::clamp(static_cast<int>(u * static_cast<float>(b.width)), 1, b.width - 2);
      const int ty = std::clamp(static_cast<int>(v * static_cast<float>(b.height)), 1, b.height - 2);
      int r = 0, g = 0, bl = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const std::uint32_t p = b.pixels[static_cast<std::size_t>((ty + dy) * b.width + tx + dx)];
          r += static_cast<int>((p >> 16) & 0xFF);
          g += static_cast<int>((p >> 8) & 0xFF);
          bl += static_cast<int>(p & 0xFF);
        }
      }
      out.push_back({image.at(x, y), {r / 9, g / 9, bl / 9}});
    }
  }
  return out;
}

}  // namespace korvex::e2e
