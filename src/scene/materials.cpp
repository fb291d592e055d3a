/*
 * Builds zero-filled bitmaps, either from a pixel size or from a size in units times a density
 * from 1 to 8.
 */
#include "scene/materials.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace korvex::scene {

Bitmap::Bitmap(int w, int h) : width(w), height(h) {
  if (w <= 0 || h <= 0) {
    throw std::invalid_argument("scene: bitmap size must be positive, got " + std::to_string(w) + " x " +
                                std::to_string(h));
  }
  pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
}

Bitmap Bitmap::ofUnits(int w, int h, float density) {
  // Written as a negated range test so that a NaN density is refused too.
  if (!(density >= 1 && density <= 8)) {
    throw std::invalid_argument("scene: bitmap density must be from 1 to 8, got " + std::to_string(density));
  }
  // 771 x 268 units at density 1.5 give 1157 x 402 pixels, because lround takes 1156.5 away from
  // zero.
  Bitmap b(std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * density))),
           std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * density))));
  b.density = density;
  return b;
}

}  // namespace korvex::scene
