// Reading the pixels of a scene bitmap in tests: channels, regions, counts of pixels that pass a
// test, and the pixels a drawing changed against a clean copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "scene/materials.h"

namespace korvex::render::testing {

// Premultiplied channels 0..255 of one pixel.
struct Px {
  int a, r, g, b;
};

inline Px px(const scene::Bitmap& b, int x, int y) {
  const std::uint32_t v = b.pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) +
                                      static_cast<std::size_t>(x));
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
          static_cast<int>(v & 0xFF)};
}

// A region of pixels, right and bottom excluded; clamped to the bitmap.
struct Region {
  int left, top, right, bottom;
};

inline int countIf(const scene::Bitmap& b, Region r, const std::function<bool(Px)>& test) {
  int n = 0;
  for (int y = std::max(0, r.top); y < std::min(b.height, r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(b.width, r.right); ++x) n += test(px(b, x, y)) ? 1 : 0;
  }
  return n;
}

inline Region whole(const scene::Bitmap& b) { return {0, 0, b.width, b.height}; }

// Pixels in `r` that differ from the same pixel of `clean`.
inline int changed(const scene::Bitmap& b, const scene::Bitmap& clean, Region r) {
  int n = 0;
  for (int y = std::max(0, r.top); y < std::min(b.height, r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(b.width, r.right); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x);
      n += b.pixels[i] != clean.pixels[i] ? 1 : 0;
    }
  }
  return n;
}

inline bool visible(Px p) { return p.a > 0; }
inline bool opaque(Px p) { return p.a == 255; }
inline bool dark(Px p) { return p.a > 200 && p.r < 90 && p.g < 90 && p.b < 90; }
inline bool red(Px p) { return p.a > 200 && p.r > 170 && p.g < 80 && p.b < 80; }
inline bool green(Px p) { return p.a > 200 && p.r < 60 && p.g > 100 && p.g < 160 && p.b < 60; }
inline bool lime(Px p) { return p.a > 200 && p.r < 80 && p.g > 200 && p.b < 80; }
inline bool blue(Px p) { return p.a > 200 && p.r < 60 && p.g < 60 && p.b > 200; }
inline bool white(Px p) { return p.a > 200 && p.r > 220 && p.g > 220 && p.b > 220; }
inline bool yellow(Px p) { return p.a > 200 && p.r > 200 && p.g > 180 && p.b < 90; }
// Clearly coloured: channels far apart (grey antialiasing of black text never is).
inline bool colourful(Px p) {
  return p.a > 150 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80;
}

}  // namespace korvex::render::testing
