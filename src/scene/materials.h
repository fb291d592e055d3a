// Materials and image lists as plain data: bitmaps in memory, texture and colour materials, named
// lists of bitmap ids. No drawing code: a canvas writes the pixels, a renderer uploads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::scene {

// Pixels row by row from the top, premultiplied ARGB in native 32-bit words (the layout of Cairo's
// ARGB32 image surface, stride width * 4). A new bitmap is fully transparent.
// `density` is pixels per unit of the picture's own size: whoever draws on the bitmap works in those
// units (a 771 × 268 panel at density 2 has 1542 × 536 pixels and is drawn on as 771 × 268), so a
// picture can be painted finer for a large window without any drawing code knowing.
struct Bitmap {
  int width = 0;   // pixels
  int height = 0;  // pixels
  std::vector<std::uint32_t> pixels;
  float density = 1;

  Bitmap() = default;
  Bitmap(int w, int h);
  // A picture of w × h units at `density` pixels per unit (each side rounded to whole pixels).
  static Bitmap ofUnits(int w, int h, float density);
  double unitWidth() const { return width / static_cast<double>(density); }
  double unitHeight() const { return height / static_cast<double>(density); }
  bool operator==(const Bitmap&) const = default;
};

// A bitmap used as a surface. Whoever changes `bitmap` calls markChanged(); a renderer keeps the
// generation it uploaded and uploads again when the numbers differ.
struct TextureMaterial {
  std::string name;
  Bitmap bitmap;
  std::uint64_t generation = 0;

  void markChanged() { ++generation; }
  // Replaces the bitmap with a copy of `source` (its size included) and marks the change.
  void assign(const Bitmap& source) {
    bitmap = source;
    markChanged();
  }
};

struct ColorMaterial {
  std::string name;
  std::uint32_t argb = 0xFF000000;
};

enum class MaterialKind { Texture, Color };

// An image list: named items, each an ordered set of bitmap ids.
struct ImageListItem {
  std::string name;
  std::vector<std::string> bitmaps;
};

struct ImageList {
  std::string name;
  std::vector<ImageListItem> items;
};

}  // namespace korvex::scene
