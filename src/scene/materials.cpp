#include "scene/materials.h"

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

}  // namespace korvex::scene
