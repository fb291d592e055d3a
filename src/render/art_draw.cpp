/*
 * Gives the painters a Cairo context over a bitmap's own pixels, a set of shared shapes and
 * shadings, and the way back into the scene. A Paint lives only while a picture is drawn, and its
 * end flushes the result. Texture materials are either painted in place, with blank before and
 * done after, or handed over whole through assign; pictures of the image store go through store.
 * ArtTarget also records the name of what it has delivered.
 */
#include "render/art_draw.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace korvex::render::art {

// Cairo draws straight into the bitmap's memory, so the bitmap must outlive the Paint and its
// pixels must not be resized meanwhile. Rows are packed at four bytes a pixel, and the pixels hold
// premultiplied colour.
Paint::Paint(scene::Bitmap& bitmap)
    : surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.pixels.data()),
                                                   CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height,
                                                   bitmap.width * 4)),
      cr_(cairo_create(surface_)),
      width_(bitmap.unitWidth()),
      height_(bitmap.unitHeight()) {
  cairo_scale(cr_, bitmap.density, bitmap.density);  // the painters draw in the picture's units
}

Paint::~Paint() {
  // The context goes before its surface, and the flush completes any pending drawing. The pixel
  // memory itself stays with the bitmap.
  cairo_destroy(cr_);
  cairo_surface_flush(surface_);
  cairo_surface_destroy(surface_);
}

void setColor(cairo_t* cr, std::uint32_t argb) { setSourceArgb(cr, argb); }

// Factors from 1 up mix towards white, lower ones scale towards black, and alpha is kept. A
// channel of 100 becomes 162 at 1.4 (100 + 155 * 0.4) and 50 at 0.5.
std::uint32_t shade(std::uint32_t argb, double factor) {
  auto channel = [&](int shift) {
    const double c = (argb >> shift) & 0xFFu;
    const double v = factor >= 1 ? c + (255 - c) * (factor - 1) : c * factor;
    // Clamping comes before the rounding, so the largest value is 255.5, cut to 255, and cannot
    // spill into the next channel.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5) << shift;
  };
  return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// Cairo expects stops as plain colour, not premultiplied, with parts from 0 to 1: 0xA0FFFFFF is
// white at about 0.63 alpha.
void addStop(cairo_pattern_t* pattern, double offset, std::uint32_t argb) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFFu) / 255.0, ((argb >> 8) & 0xFFu) / 255.0,
                                    (argb & 0xFFu) / 255.0, ((argb >> 24) & 0xFFu) / 255.0);
}

void fillSolid(scene::Bitmap& bitmap, std::uint32_t argb) {
  // Opaque colours are their own premultiplied value.
  std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), argb | 0xFF000000u);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A radius over half the shorter side would make the corners overlap: a 40 × 10 box asked for 8
  // gets 5.
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path Cairo would join the first arc to any current point by a line. The
  // straight sides come from the same joining between the arcs.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Corners run clockwise on screen as y points down. A turn of 0 puts the first one at the right,
// -90 at the top.
void regularPolygon(cairo_t* cr, double cx, double cy, double r, int corners, double turnDegrees) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < corners; ++i) {
    const double a = (turnDegrees + 360.0 * i / corners) * kPi / 180;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// The gradient's bright centre sits up and to the left, as if lit from there. The path must be
// empty on entry, or the arc would be joined to it.
void shadedBall(cairo_t* cr, double cx, double cy, double r, std::uint32_t base) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r);
  addStop(g, 0, shade(base, 1.75));
  addStop(g, 0.45, base);
  addStop(g, 1, shade(base, 0.45));
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void glossyDisc(cairo_t* cr, double size, std::uint32_t fill, std::uint32_t ring) {
  const double c = size / 2;
  cairo_arc(cr, c, c, c - 1, 0, 2 * kPi);
  setColor(cr, ring);
  cairo_fill(cr);
  // At size 100 the ring's disc has radius 49 and the face 41, leaving a ring 8 wide.
  const double r = c * 0.82;
  cairo_pattern_t* g = cairo_pattern_create_radial(c - r * 0.3, c - r * 0.35, r * 0.1, c, c, r);
  addStop(g, 0, shade(fill, 1.45));
  addStop(g, 0.6, fill);
  addStop(g, 1, shade(fill, 0.6));
  cairo_arc(cr, c, c, r, 0, 2 * kPi);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The glass: a pale lens over the upper part of the disc.
  cairo_save(cr);
  // A unit circle under this scaling becomes the ellipse; restoring before the fill keeps the path
  // but puts the gradient back in picture units. The lens's lower edge just meets the disc's
  // centre.
  cairo_translate(cr, c, c - r * 0.45);
  cairo_scale(cr, r * 0.72, r * 0.45);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
  cairo_pattern_t* lens = cairo_pattern_create_linear(0, c - r, 0, c);
  addStop(lens, 0, 0x90FFFFFF);
  addStop(lens, 1, 0x00FFFFFF);
  cairo_set_source(cr, lens);
  cairo_fill(cr);
  cairo_pattern_destroy(lens);
}

void glossOver(cairo_t* cr, double x, double y, double w, double h, double r) {
  roundedRect(cr, x + 3, y + 2, w - 6, h * 0.48, r * 0.8);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h * 0.5);
  addStop(g, 0, 0xA0FFFFFF);
  addStop(g, 1, 0x18FFFFFF);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

scene::Bitmap cutScaled(const scene::Bitmap& source, double x, double y, double w, double h,
                        const scene::Bitmap& shape) {
  // Only the size and density of shape matter; its pixels are cleared. The rectangle is in the
  // source's units, and w and h must not be zero.
  scene::Bitmap piece = shape;
  std::fill(piece.pixels.begin(), piece.pixels.end(), 0u);
  // Cairo only reads the source here; the cast is for its C interface.
  cairo_surface_t* from = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(source.pixels.data())), CAIRO_FORMAT_ARGB32,
      source.width, source.height, source.width * 4);
  {
    // The block ends the Paint, flushing the drawing into piece, before piece is returned.
    Paint p(piece);
    // Cairo applies the last of these transforms first: source pixels to units, then (x, y) to the
    // origin, then the stretch. A cut 50 wide into a piece 100 wide doubles, so the point x + 25
    // lands at 50.
    cairo_scale(p.cr(), piece.unitWidth() / w, piece.unitHeight() / h);
    cairo_translate(p.cr(), -x, -y);
    cairo_scale(p.cr(), 1 / source.density, 1 / source.density);  // the source's pixels to its units
    cairo_set_source_surface(p.cr(), from, 0, 0);
    // Padding repeats the edge pixels, so smoothing at the source's border does not blend in
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(p.cr()), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(p.cr()), CAIRO_FILTER_GOOD);
    cairo_set_operator(p.cr(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(p.cr());
  }
  cairo_surface_destroy(from);
  return piece;
}

// Returns the scene's own bitmap, emptied to transparent so that no earlier picture shows through;
// the caller paints it and then calls done.
scene::Bitmap& ArtTarget::blank(std::string_view material) {
  scene::Bitmap& b = scene_.texture(material).bitmap;
  std::fill(b.pixels.begin(), b.pixels.end(), 0u);
  return b;
}

void ArtTarget::done(std::string_view material) {
  scene_.texture(material).markChanged();
  textures_.emplace_back(material);
}

void ArtTarget::assign(std::string_view material, scene::Bitmap bitmap) {
  scene::TextureMaterial& t = scene_.texture(material);
  // The check comes before anything is replaced, so a wrong size throws and leaves the texture as
  // it was.
  if (bitmap.width != t.bitmap.width || bitmap.height != t.bitmap.height) {
    throw std::logic_error("art: " + std::string(material) + " painted at the wrong size");
  }
  t.bitmap = std::move(bitmap);
  done(material);
}

// An unknown id gets a new entry, a known one has its picture replaced. Unlike assign, any size is
// accepted; the raised generation marks the change.
void ArtTarget::store(const std::string& id, scene::Bitmap bitmap) {
  scene::Scene::StoredImage& image = scene_.images[id];
  image.bitmap = std::move(bitmap);
  ++image.generation;
  images_.push_back(id);
}

}  // namespace korvex::render::art
