// Screens drawn with Cairo and Pango for the table guard's tests and benchmark: a desktop with a
// browser window holding a casino-like roulette table (green cloth, zero, the 3 × 12 grid of red and
// black numbered cells, the outside bets, a row of chip buttons and controls, the result box, a
// countdown), and what happens to such a screen: chips on cells, a lit cell, a new result, the
// pointer, another window over the table, another page in its place, a second table.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "clicker/calibration.h"
#include "platform/rgb_image.h"
#include "platform/screen.h"
#include "png_picture.h"

namespace korvex::clicker::testing {

// The table's layout, in pixels from its top-left corner.
namespace table {
constexpr int kWidth = 820, kHeight = 400;
constexpr int kGridLeft = 80, kGridTop = 56, kCellW = 52, kCellH = 48;
constexpr int kGridRight = kGridLeft + 12 * kCellW, kGridBottom = kGridTop + 3 * kCellH;
constexpr int kOutsideH = 40;
constexpr int kButtonsY = kGridBottom + 2 * kOutsideH + 50;  // centre row of the chip buttons
constexpr int kButtonR = 22;
constexpr platform::ScreenRect kResult{690, kButtonsY - 30, 84, 60};
}  // namespace table

// What lies on the table.
struct TableState {
  std::vector<int> chips;  // numbers with a chip on them
  int lit = -1;            // the cell under the pointer, lit; -1 none
  int result = -1;         // the number in the result box; -1 an empty box
  int tick = 0;            // seconds into the countdown (its text and bar)
};

// Where a drawn table's parts lie on the screen: what a calibration on it would have clicked.
struct TablePlaces {
  CalibrationData calibration;
  platform::ScreenRect result;
};

inline void setColour(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0,
                        alpha);
}

// Text centred on (cx, cy).
inline void centredText(cairo_t* cr, const std::string& text, double cx, double cy, int size, bool bold,
                        std::uint32_t colour) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "DejaVu Sans");
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  setColour(cr, colour);
  cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

inline void box(cairo_t* cr, double x, double y, double w, double h, std::uint32_t fill, bool line = true) {
  cairo_rectangle(cr, x, y, w, h);
  setColour(cr, fill);
  cairo_fill_preserve(cr);
  if (line) {
    cairo_set_line_width(cr, 2);
    setColour(cr, 0xe9e3cf);
    cairo_stroke(cr);
  } else {
    cairo_new_path(cr);
  }
}

inline bool isRed(int n) {
  static constexpr std::array<int, 18> kReds{1,  3,  5,  7,  9,  12, 14, 16, 18,
                                             19, 21, 23, 25, 27, 30, 32, 34, 36};
  for (int r : kReds) {
    if (r == n) return true;
  }
  return false;
}

// The centre of number n's cell, table pixels.
inline std::array<double, 2> cellCentre(int n) {
  using namespace table;
  if (n == 0) return {kGridLeft - kCellW / 2.0, kGridTop + 1.5 * kCellH};
  const int col = (n - 1) / 3, row = 2 - (n - 1) % 3;
  return {kGridLeft + (col + 0.5) * kCellW, kGridTop + (row + 0.5) * kCellH};
}

inline void chip(cairo_t* cr, double cx, double cy, double r, std::uint32_t colour,
                 const std::string& value) {
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  setColour(cr, colour);
  cairo_fill_preserve(cr);
  const double dash[] = {r * 0.45, r * 0.45};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, r * 0.28);
  setColour(cr, 0xffffff);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  centredText(cr, value, cx, cy, static_cast<int>(r * 0.8), true, 0xffffff);
}

constexpr std::array<std::uint32_t, 6> kChipColours{0xc62828, 0x1565c0, 0xef6c00,
                                                    0x6a1b9a, 0x2e7d32, 0x424242};

// The table with its top-left corner at (x, y), `scale` times its size.
inline void drawTable(cairo_t* cr, double x, double y, const TableState& state, double scale = 1.0) {
  using namespace table;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_pattern_t* cloth = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(cloth, 0, 0x12 / 255.0, 0x86 / 255.0, 0x44 / 255.0);
  cairo_pattern_add_color_stop_rgb(cloth, 1, 0x0a / 255.0, 0x5c / 255.0, 0x2c / 255.0);
  const double r = 16;
  cairo_new_sub_path(cr);
  cairo_arc(cr, kWidth - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, kWidth - r, kHeight - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, kHeight - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
  cairo_set_source(cr, cloth);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(cloth);
  cairo_set_line_width(cr, 6);
  setColour(cr, 0x6b4a25);
  cairo_stroke(cr);

  // The countdown: its text and a bar that shortens.
  const int left = 15 - state.tick;
  centredText(cr, "PLACE YOUR BETS  " + std::string(left < 10 ? "0" : "") + std::to_string(left), 200, 26, 14,
              false, 0xe8edf2);
  box(cr, 330, 23, std::max(0, 420 - 28 * state.tick), 6, 0xffd54a, false);

  box(cr, kGridLeft - kCellW, kGridTop, kCellW, 3 * kCellH, 0x0f8a3c);
  centredText(cr, "0", kGridLeft - kCellW / 2.0, kGridTop + 1.5 * kCellH, 20, true, 0xffffff);
  for (int n = 1; n <= 36; ++n) {
    const auto [cx, cy] = cellCentre(n);
    std::uint32_t fill = isRed(n) ? 0xb3121f : 0x1b1b1d;
    if (n == state.lit) fill = isRed(n) ? 0xe8505a : 0x4a4a50;
    box(cr, cx - kCellW / 2.0, cy - kCellH / 2.0, kCellW, kCellH, fill);
    if (n == state.lit) {
      cairo_rectangle(cr, cx - kCellW / 2.0 + 4, cy - kCellH / 2.0 + 4, kCellW - 8, kCellH - 8);
      cairo_set_line_width(cr, 3);
      setColour(cr, 0xffd54a);
      cairo_stroke(cr);
    }
    centredText(cr, std::to_string(n), cx, cy, 19, true, 0xffffff);
  }
  for (int row = 0; row < 3; ++row) {
    box(cr, kGridRight, kGridTop + row * kCellH, kCellW, kCellH, 0x0f7a38);
    centredText(cr, "2:1", kGridRight + kCellW / 2.0, kGridTop + (row + 0.5) * kCellH, 14, true, 0xffffff);
  }
  const char* dozens[] = {"1st 12", "2nd 12", "3rd 12"};
  for (int d = 0; d < 3; ++d) {
    box(cr, kGridLeft + d * 4 * kCellW, kGridBottom, 4 * kCellW, kOutsideH, 0x0f7a38);
    centredText(cr, dozens[d], kGridLeft + (d * 4 + 2) * kCellW, kGridBottom + kOutsideH / 2.0, 14, true,
                0xffffff);
  }
  const char* even[] = {"1-18", "EVEN", "", "", "ODD", "19-36"};
  for (int i = 0; i < 6; ++i) {
    const double bx = kGridLeft + i * 2 * kCellW, by = kGridBottom + kOutsideH;
    box(cr, bx, by, 2 * kCellW, kOutsideH, 0x0f7a38);
    if (i == 2 || i == 3) {
      cairo_move_to(cr, bx + kCellW, by + 5);
      cairo_line_to(cr, bx + kCellW + 16, by + kOutsideH / 2.0);
      cairo_line_to(cr, bx + kCellW, by + kOutsideH - 5);
      cairo_line_to(cr, bx + kCellW - 16, by + kOutsideH / 2.0);
      cairo_close_path(cr);
      setColour(cr, i == 2 ? 0xb3121f : 0x1b1b1d);
      cairo_fill(cr);
    } else {
      centredText(cr, even[i], bx + kCellW, by + kOutsideH / 2.0, 14, true, 0xffffff);
    }
  }
  const char* values[] = {"1", "5", "10", "50", "100", "500"};
  for (int k = 0; k < 6; ++k)
    chip(cr, 60 + 58 * k, kButtonsY, kButtonR, kChipColours[static_cast<std::size_t>(k)], values[k]);
  const char* controls[] = {"REPEAT", "UNDO"};
  for (int k = 0; k < 2; ++k) {
    cairo_rectangle(cr, 420 + 126 * k, kButtonsY - 18, 110, 36);
    setColour(cr, 0x2b3a48);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    setColour(cr, 0x9fb3c8);
    cairo_stroke(cr);
    centredText(cr, controls[k], 475 + 126 * k, kButtonsY, 13, false, 0xe8edf2);
  }
  const platform::ScreenRect& rb = kResult;
  box(cr, rb.x, rb.y, rb.width, rb.height,
      state.result < 0      ? 0x0a4d26
      : state.result == 0   ? 0x0f8a3c
      : isRed(state.result) ? 0xb3121f
                            : 0x1b1b1d);
  if (state.result >= 0)
    centredText(cr, std::to_string(state.result), rb.x + rb.width / 2.0, rb.y + rb.height / 2.0, 30, true,
                0xffffff);

  std::size_t k = 0;
  for (int n : state.chips) {
    const auto [cx, cy] = cellCentre(n);
    chip(cr, cx + 5, cy - 7, 16, kChipColours[k % kChipColours.size()], values[k % 4]);
    ++k;
  }
  cairo_restore(cr);
}

// The calibration a player would have made on the table drawn at (x, y) of the screen, `scale`
// times its size: the ten points around the grid, the cells derived from them, the six chip buttons
// and the two controls.
inline TablePlaces placesOf(int x, int y, double scale = 1.0) {
  using namespace table;
  const auto at = [&](double tx, double ty) {
    return TAds{x + static_cast<int>(std::lround(tx * scale)), y + static_cast<int>(std::lround(ty * scale))};
  };
  TablePlaces p;
  const int l = kGridLeft, t = kGridTop, w = kCellW, h = kCellH;
  p.calibration._plane8 = {at(l, t),
                           at(l + 4 * w, t),
                           at(l + 8 * w, t),
                           at(l + 12 * w, t),
                           at(l + 12 * w, t + h),
                           at(l + 12 * w, t + 2 * h),
                           at(l + 12 * w, t + 3 * h),
                           at(l + 8 * w, t + 3 * h),
                           at(l + 4 * w, t + 3 * h),
                           at(l, t + 3 * h)};
  p.calibration.adsPLANE = NumPlaneXY(p.calibration._plane8);
  for (int k = 0; k < 6; ++k)
    p.calibration.adsINTER[static_cast<std::size_t>(k)] = at(60 + 58 * k, kButtonsY);
  p.calibration.adsINTER[6] = at(475, kButtonsY);
  p.calibration.adsINTER[7] = at(601, kButtonsY);
  const TAds corner = at(kResult.x, kResult.y),
             end = at(kResult.x + kResult.width, kResult.y + kResult.height);
  p.result = {corner.X, corner.Y, end.X - corner.X, end.Y - corner.Y};
  return p;
}

// A browser window: its bar and a dark page, at (x, y), w × h.
inline void drawBrowser(cairo_t* cr, double x, double y, double w, double h) {
  cairo_rectangle(cr, x, y, w, h);
  setColour(cr, 0x1d2733);
  cairo_fill(cr);
  cairo_rectangle(cr, x, y, w, 38);
  setColour(cr, 0xdee1e6);
  cairo_fill(cr);
  cairo_rectangle(cr, x + 90, y + 8, w - 180, 22);
  setColour(cr, 0xffffff);
  cairo_fill(cr);
  centredText(cr, "GRAND TABLE · EUROPEAN", x + 160, y + 64, 16, false, 0xe8edf2);
}

// Another program's window over (x, y), w × h: a title bar and lines of text on white.
inline void drawWindow(cairo_t* cr, double x, double y, double w, double h) {
  cairo_rectangle(cr, x, y, w, h);
  setColour(cr, 0xf6f6f2);
  cairo_fill(cr);
  cairo_rectangle(cr, x, y, w, 30);
  setColour(cr, 0x3a3f4b);
  cairo_fill(cr);
  centredText(cr, "notes.txt", x + 60, y + 15, 13, false, 0xffffff);
  for (int line = 0; 50 + line * 26 < h; ++line) {
    const double len = w * (0.45 + 0.4 * ((line * 37) % 10) / 10.0);
    cairo_rectangle(cr, x + 20, y + 46 + line * 26, std::min(len, w - 40), 10);
    setColour(cr, 0x9a9a9a);
    cairo_fill(cr);
  }
}

// Another page in the browser: a heading and paragraphs on a light background.
inline void drawOtherPage(cairo_t* cr, double x, double y, double w, double h) {
  cairo_rectangle(cr, x, y, w, h);
  setColour(cr, 0xf4f1ea);
  cairo_fill(cr);
  centredText(cr, "Weekend notes: a walk along the river", x + 260, y + 40, 24, true, 0x222222);
  for (int line = 0; 90 + line * 28 < h; ++line) {
    centredText(cr, "The morning was grey and still, and the path by the water was empty.", x + 330,
                y + 90 + line * 28, 16, false, 0x333333);
  }
}

// The mouse pointer, its tip at (x, y).
inline void drawPointer(cairo_t* cr, double x, double y) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x, y + 19);
  cairo_line_to(cr, x + 5, y + 14);
  cairo_line_to(cr, x + 9, y + 22);
  cairo_line_to(cr, x + 12, y + 21);
  cairo_line_to(cr, x + 8, y + 13);
  cairo_line_to(cr, x + 14, y + 13);
  cairo_close_path(cr);
  setColour(cr, 0x000000);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.2);
  setColour(cr, 0xffffff);
  cairo_stroke(cr);
}

// A w × h screen drawn by `paint` on an empty desktop, as the screen port would copy it.
template <typename Paint>
platform::RgbImage drawScreen(int w, int h, Paint&& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  setColour(cr, 0x243447);
  cairo_paint(cr);
  paint(cr);
  cairo_destroy(cr);
  platform::RgbImage image = rgbOfSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

// A picture pasted onto another with its top-left corner at (x, y), cut at the edges.
inline void paste(platform::RgbImage& onto, const platform::RgbImage& picture, int x, int y) {
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) {
      if (x + i >= 0 && y + j >= 0 && x + i < onto.width && y + j < onto.height)
        onto.set(x + i, y + j, picture.at(i, j));
    }
  }
}

}  // namespace korvex::clicker::testing
