/*
 * Turns a UTF-8 string and a style into a Pango layout, then measures it, draws it on a Cairo
 * context or counts the characters no font covers. Measuring, drawing and counting all build their
 * layout through makeLayout, so a measured size matches what drawText places for the same style
 * and context. Each call creates its own layout and releases it before returning. Pango reports
 * extents in units of 1/PANGO_SCALE pixel, hence the divisions.
 */
#include "render/art_text.h"

#include <string>

#include "render/default_font.h"

namespace korvex::render {

namespace {

// The caller owns the returned layout and must release it with g_object_unref. configureTextLayout
// has to run first: it turns wrapping off and single-paragraph mode on, which would undo the
// line-break settings made below.
PangoLayout* makeLayout(cairo_t* cr, std::string_view utf8, const art::TextStyle& style) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  configureTextLayout(layout);
  PangoFontDescription* desc = pango_font_description_new();
  // Pango wants a null-terminated family name, which a string_view does not guarantee, so it is
  // copied.
  const std::string family = style.family.empty() ? defaultFontFamily() : std::string(style.family);
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(desc, style.size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (style.lineBreaks) {
    pango_layout_set_single_paragraph_mode(layout, FALSE);
    // A wrap width without lineBreaks has no effect.
    if (style.wrapWidth > 0) {
      pango_layout_set_width(layout, static_cast<int>(style.wrapWidth * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
  }
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

// With at = 100 and extent = 40, Start gives 100, Centre 80 and End 60.
double place(double at, double extent, art::Align align) {
  switch (align) {
    case art::Align::Start:
      return at;
    case art::Align::Centre:
      return at - extent / 2;
    case art::Align::End:
      return at - extent;
  }
  return at;
}

}  // namespace

void configureTextLayout(PangoLayout* layout) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  PangoContext* context = pango_layout_get_context(layout);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // The layout caches its metrics, so it must be told that its context's font options changed.
  pango_layout_context_changed(layout);
  pango_layout_set_width(layout, -1);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
}

// The 1 × 1 surface only supplies a context for the layout; nothing is drawn on it.
int unknownGlyphs(std::string_view utf8, std::string_view family) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = makeLayout(cr, utf8, {.size = 20, .family = family});
  const int unknown = pango_layout_get_unknown_glyphs_count(layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return unknown;
}

void setSourceArgb(cairo_t* cr, std::uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFFu) / 255.0, ((argb >> 8) & 0xFFu) / 255.0,
                        (argb & 0xFFu) / 255.0, ((argb >> 24) & 0xFFu) / 255.0);
}

namespace art {

TextSize measureText(cairo_t* cr, std::string_view utf8, const TextStyle& style) {
  PangoLayout* layout = makeLayout(cr, utf8, style);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void drawText(cairo_t* cr, std::string_view utf8, const TextStyle& style, double x, double y, Align horizontal,
              Align vertical) {
  PangoLayout* layout = makeLayout(cr, utf8, style);
  // Lines shorter than the longest keep to the side the box is placed by.
  pango_layout_set_alignment(layout, horizontal == Align::Centre ? PANGO_ALIGN_CENTER
                                     : horizontal == Align::End  ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT);
  // For example, a 120-pixel line flush right in a 200-pixel wrap width has logical.x = 80;
  // subtracting that keeps its right edge on x.
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double w = static_cast<double>(logical.width) / PANGO_SCALE;
  const double h = static_cast<double>(logical.height) / PANGO_SCALE;
  cairo_save(cr);
  setSourceArgb(cr, style.argb);
  // The logical box may start inside the layout (lines set flush right or centred in a wrap width).
  cairo_move_to(cr, place(x, w, horizontal) - static_cast<double>(logical.x) / PANGO_SCALE,
                place(y, h, vertical) - static_cast<double>(logical.y) / PANGO_SCALE);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  // This also drops any path the caller had begun, so fill or stroke it before drawing text.
  cairo_new_path(cr);  // the text leaves a current point; the next shape must not join it
  g_object_unref(layout);
}

}  // namespace art
}  // namespace korvex::render
