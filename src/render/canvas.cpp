// The canvas of texture materials: a Cairo image surface laid over the bitmap's own pixels (both
// use premultiplied ARGB32 in native words, stride width * 4), with Pango for text. Pango's font
// fallback finds a face for every symbol and emoji of the program's texts (render/default_font.h).
#include "render/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <stdexcept>
#include <string>

#include "render/art_text.h"
#include "render/default_font.h"

namespace korvex::render {

namespace {

void setSource(cairo_t* cr, std::uint32_t argb) { setSourceArgb(cr, argb); }

}  // namespace

// A non-null cr marks an open pass: beginScene sets surface, cr and layout, and close() clears
// them together. Colour and font settings are kept outside the pass, so they carry over to the
// next one.
struct Canvas::State {
  explicit State(scene::Bitmap& t) : target(t) {}
  scene::Bitmap& target;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  std::uint32_t fill = 0xFF000000;
  float fontSize = 12;
  std::string family;
  bool bold = false;
  bool fontDirty = true;

  cairo_t* context(const char* what) const {
    if (cr == nullptr) throw std::logic_error(std::string("canvas: ") + what + " outside beginScene/endScene");
    return cr;
  }

  // Needs an open pass, as it writes to the layout. The font setters only mark the font dirty, so
  // changing size, family and weight together builds one description at the next fillText.
  void applyFont() {
    if (!fontDirty) return;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.empty() ? defaultFontFamily() : family.c_str());
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units times PANGO_SCALE (1024): 12 becomes 12288, with no
    // conversion from points by screen resolution.
    pango_font_description_set_absolute_size(desc, static_cast<double>(fontSize) * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    fontDirty = false;
  }

  // Does nothing when no pass is open, so the destructor may call it after endScene. The flush
  // completes pending drawing into the borrowed pixels; the null pointers let beginScene start
  // again.
  void close() {
    if (layout != nullptr) g_object_unref(layout);
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) {
      cairo_surface_flush(surface);
      cairo_surface_destroy(surface);
    }
    layout = nullptr;
    cr = nullptr;
    surface = nullptr;
  }
};

Canvas::Canvas(scene::Bitmap& target) : state_(std::make_unique<State>(target)) {}

Canvas::~Canvas() { state_->close(); }

void Canvas::beginScene() {
  State& s = *state_;
  if (s.cr != nullptr) throw std::logic_error("canvas: beginScene inside a drawing pass");
  if (s.target.width <= 0 || s.target.height <= 0) throw std::logic_error("canvas: the bitmap is empty");
  // The surface borrows the pixel storage without a copy: it must hold width * height words and
  // must not be reallocated until the pass ends.
  s.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.target.pixels.data()),
                                                  CAIRO_FORMAT_ARGB32, s.target.width, s.target.height,
                                                  s.target.width * 4);
  s.cr = cairo_create(s.surface);
  cairo_scale(s.cr, s.target.density, s.target.density);  // callers place things in the picture's units
  // Created after the scale, because the layout takes up the context's transformation at this
  // moment.
  s.layout = pango_cairo_create_layout(s.cr);
  configureTextLayout(s.layout);
  // The new layout lacks the chosen font, even if no setter ran since the last pass.
  s.fontDirty = true;
}

void Canvas::endScene() {
  if (state_->cr == nullptr) throw std::logic_error("canvas: endScene without beginScene");
  state_->close();
}

void Canvas::setFill(std::uint32_t argb) { state_->fill = argb; }

void Canvas::setFontSize(float pixels) {
  state_->fontSize = pixels;
  state_->fontDirty = true;
}

void Canvas::setFontFamily(std::string_view family) {
  state_->family = std::string(family);
  state_->fontDirty = true;
}

void Canvas::setBold(bool bold) {
  state_->bold = bold;
  state_->fontDirty = true;
}

void Canvas::fillText(const RectF& box, std::string_view utf8) {
  State& s = *state_;
  cairo_t* cr = s.context("fillText");
  if (box.right <= box.left || box.bottom <= box.top) return;
  s.applyFont();
  pango_layout_set_text(s.layout, utf8.data(), static_cast<int>(utf8.size()));
  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
  cairo_clip(cr);
  setSource(cr, s.fill);
  cairo_move_to(cr, box.left, box.top);
  pango_cairo_show_layout(cr, s.layout);
  cairo_restore(cr);
  // cairo_restore does not bring back the path, so the point set by cairo_move_to would otherwise
  // stay for the next drawing call.
  cairo_new_path(cr);
}

// Thickness is in the picture's units and grows with the density: 2 at density 1.5 strokes 3
// pixels.
void Canvas::drawLine(PointF from, PointF to, float thickness, std::uint32_t argb) {
  cairo_t* cr = state_->context("drawLine");
  cairo_save(cr);
  setSource(cr, argb);
  cairo_set_line_width(cr, thickness);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, from.x, from.y);
  cairo_line_to(cr, to.x, to.y);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Canvas::drawEllipse(const RectF& box, float thickness, std::uint32_t argb) {
  cairo_t* cr = state_->context("drawEllipse");
  const double w = box.right - box.left;
  const double h = box.bottom - box.top;
  // A zero scale factor would put the Cairo context into a lasting error state, so an empty box
  // leaves before cairo_scale.
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  setSource(cr, argb);
  // Only the path is built under this scale: a 40 by 20 box stretches the unit circle by 20 and
  // 10. Path points are stored already transformed, so the shape survives the inner restore.
  cairo_save(cr);
  cairo_translate(cr, box.left + w / 2, box.top + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * G_PI);
  cairo_restore(cr);  // stroke in pixel units, not in the unit circle's
  cairo_set_line_width(cr, thickness);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Canvas::fillRect(const RectF& box, std::uint32_t argb) {
  cairo_t* cr = state_->context("fillRect");
  cairo_save(cr);
  setSource(cr, argb);
  cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace korvex::render
