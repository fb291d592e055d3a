// Text layers and 3D texts as bitmaps for the renderer.
#include "render/text_raster.h"

#include <algorithm>
#include <cmath>

#include "render/art_text.h"

namespace korvex::render {

namespace {

// Rounds to the nearest pixel but never below 1, so a zero or tiny size still gives a bitmap with
// an area: 0.2 units at 1 pixel per unit rounds to 0 and becomes 1.
int pixels(float units, float perUnit) { return std::max(1, static_cast<int>(std::lround(units * perUnit))); }

// A Cairo context over the bitmap for the 3D text's drawing.
struct Surface {
  // Cairo draws straight into the bitmap's own pixels, so the bitmap must outlive this object and
  // its pixel storage must not be reallocated meanwhile. The stride assumes rows of 4-byte pixels
  // without padding.
  explicit Surface(scene::Bitmap& b)
      : surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.pixels.data()),
                                                    CAIRO_FORMAT_ARGB32, b.width, b.height, b.width * 4)),
        cr(cairo_create(surface)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  // Declared before the context because members are initialised in this order and the context is
  // created from the surface.
  cairo_surface_t* surface;
  cairo_t* cr;
};

}  // namespace

scene::Bitmap rasterizeTextLayer(const scene::SceneObject& layer, float density) {
  const float resolution = layer.look.resolution > 0 ? layer.look.resolution : 1;
  // A density below 1 counts as 1, so the picture never gets coarser than the layer's resolution.
  const float k = density > 1 ? density : 1;
  scene::Bitmap bitmap(pixels(layer.width, resolution * k), pixels(layer.height, resolution * k));
  if (layer.text.empty()) return bitmap;
  Surface s(bitmap);
  // Laid out in the layer's own pixels whatever the density, so lines break at the same words.
  const double width = pixels(layer.width, resolution);
  const double height = pixels(layer.height, resolution);
  // Taken from the rounded sizes, not from the density, so the layout fills the bitmap exactly: a
  // width of 101 at resolution 1 and density 1.5 gives 152 pixels and a scale of 152/101.
  cairo_scale(s.cr, bitmap.width / width, bitmap.height / height);
  const art::TextStyle style{.size = layer.look.fontSize,
                             .bold = layer.look.bold,
                             .argb = layer.look.color,
                             .family = layer.look.fontFamily,
                             .lineBreaks = true,
                             .wrapWidth = width};
  // The anchor that the alignment refers to: left edge, middle or right edge of the layout width.
  double x = 0;
  art::Align across = art::Align::Start;
  switch (layer.look.align) {
    case scene::TextAlign::Left:
      break;
    case scene::TextAlign::Centre:
      x = width / 2.0;
      across = art::Align::Centre;
      break;
    case scene::TextAlign::Right:
      x = width;
      across = art::Align::End;
      break;
  }
  if (layer.look.middle) {
    art::drawText(s.cr, layer.text, style, x, height / 2.0, across, art::Align::Centre);
  } else {
    art::drawText(s.cr, layer.text, style, x, 0, across, art::Align::Start);
  }
  return bitmap;
}

scene::Bitmap rasterizeText3D(const scene::SceneObject& text, float pixelsPerUnit) {
  const float perUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
  scene::Bitmap bitmap(pixels(text.width, perUnit), pixels(text.height, perUnit));
  if (text.text.empty()) return bitmap;
  Surface s(bitmap);
  // As large as the box allows: the line's height fills the box, narrowed when the text is wide.
  art::TextStyle style{.size = bitmap.height * 0.8, .bold = text.look.bold, .argb = 0xFFFFFFFF,
                       .family = text.look.fontFamily};
  const art::TextSize size = art::measureText(s.cr, text.text, style);
  // In a 200 × 50 bitmap the trial size is 40; text measuring 300 × 48 gives min(192/300, 50/48) =
  // 0.64, so the size becomes 25.6. The floor of 1 avoids dividing by a zero measurement.
  const double fit = std::min(bitmap.width * 0.96 / std::max(size.width, 1.0), bitmap.height / std::max(size.height, 1.0));
  // Only shrinks: short text keeps the trial size.
  if (fit < 1) style.size *= fit;
  art::drawText(s.cr, text.text, style, bitmap.width / 2.0, bitmap.height / 2.0);
  return bitmap;
}

}  // namespace korvex::render
