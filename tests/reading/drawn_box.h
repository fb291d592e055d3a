// Result boxes drawn with Cairo and Pango for the reader's tests and benchmark: a number in a given
// font, size and ink colour on a background, moved within the box, with mild noise, and the ways a
// box can show something that is not a clean result (half drawn, cross-faded, covered, recoloured).
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "platform/rgb_image.h"

namespace korvex::reading::testing {

using Colour = std::array<std::uint8_t, 3>;

inline constexpr Colour kRed{190, 24, 36};
inline constexpr Colour kBlack{26, 26, 30};
inline constexpr Colour kGreen{18, 112, 48};
inline constexpr Colour kWhite{246, 246, 240};
inline constexpr Colour kGold{214, 176, 60};
inline constexpr Colour kInkBlack{12, 12, 12};

struct Font {
  const char* family;
  bool bold;
};

struct Drawing {
  Font font;
  int size = 24;  // pixels
  int number = 0;
  Colour background = kRed;
  Colour ink = kWhite;
  double dx = 0, dy = 0;      // the number's move from the box's centre, in pixels
  unsigned noiseSeed = 0;     // 0: no noise; otherwise uniform noise of up to ±kNoise per channel
  double keepTop = 1.0;       // the share of the number's height drawn, from its top
  int width = 0, height = 0;  // the box's size; 0: from the text's size (boxWidth, boxHeight)
  std::string text = {};      // drawn instead of the number when set (a caption)
  double gradient = 0;        // the background from (1 + gradient) times its colour at the top to (1 - gradient) at the bottom
  int cornerRadius = 0;       // rounded corners, the page's colour behind them
  Colour page = {13, 79, 42};
  static constexpr int kNoise = 6;
};

inline int boxWidth(int size) {
  return static_cast<int>(std::lround(size * 2.5));
}
inline int boxHeight(int size) {
  return static_cast<int>(std::lround(size * 1.6));
}

inline void setSource(cairo_t* cr, Colour c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, alpha);
}

// The Cairo picture as RGB, with the drawing's noise.
inline platform::RgbImage toRgb(cairo_surface_t* surface, unsigned noiseSeed) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  platform::RgbImage image(w, h);
  std::mt19937 noise(noiseSeed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t argb = 0;
      std::copy_n(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4,
                  reinterpret_cast<unsigned char*>(&argb));
      Colour c{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
               static_cast<std::uint8_t>(argb)};
      if (noiseSeed != 0) {
        for (auto& v : c) {
          const int n = static_cast<int>(noise() % (2 * Drawing::kNoise + 1)) - Drawing::kNoise;
          v = static_cast<std::uint8_t>(std::clamp(v + n, 0, 255));
        }
      }
      image.set(x, y, c);
    }
  }
  return image;
}

// Draws the number centred by its ink (then moved by dx, dy); `after` may draw over the box.
template <typename After>
platform::RgbImage draw(const Drawing& d, After&& after) {
  const int w = d.width > 0 ? d.width : boxWidth(d.size);
  const int h = d.height > 0 ? d.height : boxHeight(d.size);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  setSource(cr, d.page);
  cairo_paint(cr);
  const double r = d.cornerRadius;
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  if (d.gradient > 0) {
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    const auto stop = [&](double at, double light) {
      cairo_pattern_add_color_stop_rgb(fill, at, std::min(1.0, d.background[0] * light / 255.0),
                                       std::min(1.0, d.background[1] * light / 255.0),
                                       std::min(1.0, d.background[2] * light / 255.0));
    };
    stop(0, 1 + d.gradient);
    stop(1, 1 - d.gradient);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
  } else {
    setSource(cr, d.background);
    cairo_fill(cr);
  }

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, d.font.family);
  pango_font_description_set_weight(desc, d.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(desc, d.size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  const std::string text = d.text.empty() ? std::to_string(d.number) : d.text;
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  const double inkX = ink.x / double(PANGO_SCALE), inkY = ink.y / double(PANGO_SCALE);
  const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
  const double left = (w - inkW) / 2 + d.dx;
  const double top = (h - inkH) / 2 + d.dy;
  cairo_save(cr);
  if (d.keepTop < 1.0) {
    cairo_rectangle(cr, 0, 0, w, top + inkH * d.keepTop);
    cairo_clip(cr);
  }
  cairo_move_to(cr, left - inkX, top - inkY);
  setSource(cr, d.ink);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);

  after(cr, w, h);
  cairo_destroy(cr);
  platform::RgbImage image = toRgb(surface, d.noiseSeed);
  cairo_surface_destroy(surface);
  return image;
}

inline platform::RgbImage draw(const Drawing& d) {
  return draw(d, [](cairo_t*, int, int) {});
}

// Two pictures of one size mixed half and half, as a cross-fade from one result to the next shows.
inline platform::RgbImage blend(const platform::RgbImage& a, const platform::RgbImage& b) {
  platform::RgbImage out(a.width, a.height);
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    out.rgb[i] = static_cast<std::uint8_t>((a.rgb[i] + b.rgb[i] + 1) / 2);
  }
  return out;
}

}  // namespace korvex::reading::testing
