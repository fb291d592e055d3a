// Drawing helpers shared by the art files: a Cairo context over a bitmap, colours, shapes that
// recur in the pictures (glossy discs, shaded balls, rounded boxes) and cutting one bitmap from
// another. Internal to the art; the views draw through render::Canvas.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "render/art_text.h"
#include "scene/scene.h"

namespace korvex::render::art {

inline constexpr double kPi = std::numbers::pi;

// A Cairo context drawing straight into `bitmap`'s pixels until it is destroyed.
class Paint {
 public:
  explicit Paint(scene::Bitmap& bitmap);
  ~Paint();
  Paint(const Paint&) = delete;
  Paint& operator=(const Paint&) = delete;

  cairo_t* cr() const { return cr_; }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  double width_, height_;
};

// ARGB helpers. `shade` multiplies the colour channels (above 1 lightens towards white).
void setColor(cairo_t* cr, std::uint32_t argb);
std::uint32_t shade(std::uint32_t argb, double factor);
void addStop(cairo_pattern_t* pattern, double offset, std::uint32_t argb);

// Fills the whole bitmap with one opaque colour.
void fillSolid(scene::Bitmap& bitmap, std::uint32_t argb);

// Paths (the caller fills or strokes them).
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void regularPolygon(cairo_t* cr, double cx, double cy, double r, int corners, double turnDegrees);

// A ball lit from the upper left.
void shadedBall(cairo_t* cr, double cx, double cy, double r, std::uint32_t base);
// A round button filling a size × size square: a black ring around a glossy disc of `fill`.
void glossyDisc(cairo_t* cr, double size, std::uint32_t fill, std::uint32_t ring = 0xFF000000);
// A white highlight over the upper half of a rounded box (the glass look of buttons).
void glossOver(cairo_t* cr, double x, double y, double w, double h, double r);

// The w × h piece of `source` (in its units) whose top-left corner is (x, y), resampled to a bitmap
// of `shape`'s size and density; beyond the source's edges its edge pixels continue.
scene::Bitmap cutScaled(const scene::Bitmap& source, double x, double y, double w, double h,
                        const scene::Bitmap& shape);

// Where the art goes: the scene's textures and image store. It keeps the names of what it painted,
// so paintArt can copy the same pictures into the next scene without painting them again.
class ArtTarget {
 public:
  explicit ArtTarget(scene::Scene& scene) : scene_(scene) {}

  // The texture's bitmap cleared to transparent, to draw on; done() marks it changed and logs it.
  scene::Bitmap& blank(std::string_view material);
  scene::Bitmap& bitmap(std::string_view material) { return scene_.texture(material).bitmap; }
  const scene::Scene& scene() const { return scene_; }
  void done(std::string_view material);
  // Replaces the texture's bitmap (same size) and logs it.
  void assign(std::string_view material, scene::Bitmap bitmap);
  // Puts a bitmap into the scene's image store under `id`.
  void store(const std::string& id, scene::Bitmap bitmap);

  const std::vector<std::string>& textures() const { return textures_; }
  const std::vector<std::string>& images() const { return images_; }

 private:
  scene::Scene& scene_;
  std::vector<std::string> textures_;
  std::vector<std::string> images_;
};

// The groups of pictures, one file each.
void paintTableArt(ArtTarget& target);   // felt table, the 37 cells, the table close-up
void paintButtonArt(ArtTarget& target);  // tab buttons, disc buttons, switches
void paintTileArt(ArtTarget& target);    // dashboard, tile frames and faces, switch faces
void paintPanelArt(ArtTarget& target);   // papers of the views, backdrop, prompt card, cursor
void paintHeaderArt(ArtTarget& target);  // logo banner, product badge, click cursor, mascot
void paintCasinoArt(ArtTarget& target);  // each casino's list in the image list imgOCR

// Pictures the clicker's image list shares with the textures.
// A close-up of a casino number grid with a red dot on grid point (gx, gy): gx 0..12 columns from
// the left edge of cell 3, gy 0..3 rows from the top edge; `cell` is a cell's width in pixels.
void drawTableCloseup(cairo_t* cr, double w, double h, double gx, double gy, double cell);
// The black arrow pointer with click rays, filling a size × size square.
void drawClickCursor(cairo_t* cr, double size);

}  // namespace korvex::render::art
