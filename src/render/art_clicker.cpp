// The clicker's image list imgOCR and the mascot.
//
// Each casino item holds a 344 × 160 badge (a wheel, the game's title, its smallest chip value on a
// yellow tag, the AUTO CLICKER band) and 18 prompt pictures in calibration order: the ten grid
// points as close-ups with a red dot, the chips in ascending value, then the control buttons. The
// product's own item holds the switched-off badge and the click-cursor icon. Bitmap ids are
// "<item>:<index>", as the layout names them. The logo's own start picture (a wheel among stacks
// of chips, the KX tag, the AUTO CLICKER band) is kept apart under "KXP_logo": it shows until the
// clicker is first switched on, and the switched-off badge replaces it only once it is switched off.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tables.h"
#include "render/art_draw.h"

namespace korvex::render::art {

namespace {

constexpr int kBadgeW = 344;
constexpr int kBadgeH = 160;
constexpr double kBandTop = 128;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kTagYellow = 0xFFFFD21F;

struct Casino {
  std::string_view item;
  std::string_view title;
  std::string_view unit;  // the smallest chip's money value
  std::uint32_t accent;
  std::vector<int> chips;  // ascending
  std::vector<std::string_view> controls;
};

const std::vector<Casino>& casinos() {
  static const std::vector<Casino> list = {
      {"ItemProfit", "PROFIT", "$0.10", 0xFF1F6F3A, {1, 5, 10, 50, 100}, {"REPEAT", "CLEAR", "SPIN"}},
      {"ItemAutoRoulette", "AUTO", "\xE2\x82\xAC" "0.10", 0xFF23407A, {1, 5, 10, 50, 250, 1000}, {"REPEAT", "UNDO"}},
      {"ItemLightning", "LIGHTNING", "\xE2\x82\xAC" "0.10", 0xFF3A2A6E, {2, 5, 10, 50, 250, 1000}, {"REPEAT", "UNDO"}},
      {"ItemImmersive", "IMMERSIVE", "\xE2\x82\xAC" "1", 0xFF6E2323, {1, 3, 5, 25, 100, 500}, {"REPEAT", "UNDO"}},
      {"ItemVIP", "VIP", "\xE2\x82\xAC" "1", 0xFF5A4A12, {2, 3, 5, 25, 100, 500}, {"REPEAT", "UNDO"}},
  };
  return list;
}

// The ten calibration points on the number grid (columns from the left edge of cell 3, rows from
// the top edge), clockwise from the top-left corner.
constexpr std::array<std::array<double, 2>, 10> kGridPoints = {{
    {0, 0}, {4, 0}, {8, 0}, {12, 0}, {12, 1}, {12, 2}, {12, 3}, {8, 3}, {4, 3}, {0, 3},
}};

bool isRed(int n) { return std::find(num_red.begin(), num_red.end(), n) != num_red.end(); }

// A w × h picture (in units) at `density` pixels per unit.
scene::Bitmap picture(float density, int w, int h,
                      const std::function<void(cairo_t*, double, double)>& draw) {
  scene::Bitmap b = scene::Bitmap::ofUnits(w, h, density);
  Paint p(b);
  draw(p.cr(), p.width(), p.height());
  return b;
}

// ---------------------------------------------------------------------------------------------
// Badges

void wheel(cairo_t* cr, double cx, double cy, double r) {
  shadedBall(cr, cx, cy, r, 0xFF6B3A1A);  // the wooden bowl
  const double outer = r * 0.86;
  const double inner = r * 0.6;
  const double slice = 2 * kPi / 37;
  for (std::size_t i = 0; i < plane_track.size(); ++i) {
    const int n = plane_track[i];
    const double a = static_cast<double>(i) * slice - kPi / 2;
    cairo_arc(cr, cx, cy, outer, a, a + slice);
    cairo_arc_negative(cr, cx, cy, inner, a + slice, a);
    cairo_close_path(cr);
    setColor(cr, n == 0 ? 0xFF1FA040 : (isRed(n) ? 0xFFC81E1E : 0xFF161616));
    cairo_fill(cr);
  }
  shadedBall(cr, cx, cy, inner * 0.95, 0xFFB07A3A);  // the cone
  shadedBall(cr, cx, cy, r * 0.14, 0xFFE8C060);      // the hub
  shadedBall(cr, cx + outer * 0.72, cy - outer * 0.55, r * 0.07, 0xFFF4F4F4);  // the ball
}

void chip(cairo_t* cr, double cx, double cy, double r, int value) {
  static constexpr std::array<std::pair<int, std::uint32_t>, 11> kColours = {{
      {1, 0xFFE6E6E6}, {2, 0xFFE8579A}, {3, 0xFF9B59D0}, {5, 0xFFD62828}, {10, 0xFF2F6FD6}, {25, 0xFF2CA84A},
      {50, 0xFFE88A1C}, {100, 0xFF262626}, {250, 0xFF7A3FC0}, {500, 0xFF8A5A2B}, {1000, 0xFFD4AF37},
  }};
  std::uint32_t colour = 0xFF888888;
  for (const auto& [v, c] : kColours) {
    if (v == value) colour = c;
  }
  shadedBall(cr, cx, cy, r, colour);
  // The edge stripes and the inner ring of a casino chip.
  setColor(cr, value == 1 ? 0xFF2F6FD6 : kWhite);
  cairo_set_line_width(cr, r * 0.2);
  for (int k = 0; k < 8; ++k) {
    const double a = k * kPi / 4;
    cairo_arc(cr, cx, cy, r * 0.88, a - 0.14, a + 0.14);
    cairo_stroke(cr);
  }
  cairo_set_line_width(cr, r * 0.06);
  cairo_arc(cr, cx, cy, r * 0.66, 0, 2 * kPi);
  cairo_stroke(cr);
  const std::string text = std::to_string(value);
  drawText(cr, text,
           {.size = r * (text.size() > 3 ? 0.42 : 0.6), .bold = true, .argb = value == 1 ? 0xFF151515 : kWhite},
           cx, cy);
}

void clickerBand(cairo_t* cr) {
  setColor(cr, 0xFF000000);
  cairo_rectangle(cr, 0, kBandTop, kBadgeW, kBadgeH - kBandTop);
  cairo_fill(cr);
  drawText(cr, "AUTO CLICKER", {.size = 22, .bold = true, .argb = kWhite}, kBadgeW / 2.0, (kBandTop + kBadgeH) / 2);
}

void badgeGround(cairo_t* cr, std::uint32_t accent) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, kBandTop);
  addStop(g, 0, shade(accent, 1.35));
  addStop(g, 1, shade(accent, 0.55));
  cairo_rectangle(cr, 0, 0, kBadgeW, kBandTop);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

scene::Bitmap casinoBadge(float density, const Casino& c) {
  return picture(density, kBadgeW, kBadgeH, [&](cairo_t* cr, double, double) {
    badgeGround(cr, c.accent);
    wheel(cr, 70, 64, 56);
    drawText(cr, c.title, {.size = c.title.size() > 6 ? 26.0 : 34.0, .bold = true, .argb = kWhite}, 146, 30,
             Align::Start);
    drawText(cr, "ROULETTE", {.size = 16, .bold = true, .argb = 0xFFE0E0E0}, 148, 58, Align::Start);
    // The smallest chip's value on a yellow square tag, beside a stack of chips.
    roundedRect(cr, 148, 76, 86, 40, 5);
    setColor(cr, kTagYellow);
    cairo_fill(cr);
    drawText(cr, c.unit, {.size = 22, .bold = true, .argb = 0xFF101010}, 191, 96);
    for (int k = 0; k < 4; ++k) chip(cr, 290, 106 - k * 9, 22, c.chips[static_cast<std::size_t>(k % 2)]);
    clickerBand(cr);
  });
}

void computerMouse(cairo_t* cr, double cx, double cy) {
  // The cable, then the body with its two buttons and wheel.
  setColor(cr, 0xFF202020);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, cx, cy - 44);
  cairo_curve_to(cr, cx, cy - 62, cx + 30, cy - 50, cx + 26, cy - 66);
  cairo_stroke(cr);
  roundedRect(cr, cx - 28, cy - 44, 56, 88, 28);
  cairo_pattern_t* g = cairo_pattern_create_linear(cx - 28, 0, cx + 28, 0);
  addStop(g, 0, 0xFFFFFFFF);
  addStop(g, 1, 0xFFAAB0B8);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  setColor(cr, 0xFF303030);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_move_to(cr, cx, cy - 44);
  cairo_line_to(cr, cx, cy - 8);
  cairo_move_to(cr, cx - 28, cy - 8);
  cairo_line_to(cr, cx + 28, cy - 8);
  cairo_stroke(cr);
  roundedRect(cr, cx - 4, cy - 36, 8, 16, 4);
  setColor(cr, 0xFF404040);
  cairo_fill(cr);
}

scene::Bitmap productBadge(float density) {
  return picture(density, kBadgeW, kBadgeH, [](cairo_t* cr, double, double) {
    badgeGround(cr, 0xFF3A4A5C);
    computerMouse(cr, 62, 70);
    drawText(cr, "Bot is OFF", {.size = 30, .bold = true, .argb = 0xFFFF5A4A}, 120, 36, Align::Start);
    roundedRect(cr, 130, 70, 140, 44, 12);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 70, 0, 114);
    addStop(g, 0, 0xFF7BE07B);
    addStop(g, 1, 0xFF1E8F2E);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    glossOver(cr, 130, 70, 140, 44, 12);
    drawText(cr, "START", {.size = 26, .bold = true, .argb = kWhite}, 200, 92);
    clickerBand(cr);
  });
}

// A stack of `count` chips seen slightly from above, standing on (cx, baseY): striped edges, and
// the top chip's face with its white inlays.
void chipStack(cairo_t* cr, double cx, double baseY, double r, int count, std::uint32_t colour) {
  const double flat = 0.38;   // the faces' ellipses, height over width
  const double edge = r * 0.3;  // one chip's thickness
  const auto face = [&](double y) {
    cairo_save(cr);
    cairo_translate(cr, cx, y);
    cairo_scale(cr, 1, flat);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_restore(cr);
  };
  for (int k = 0; k < count; ++k) {
    const double bottom = baseY - k * edge;
    face(bottom);
    cairo_rectangle(cr, cx - r, bottom - edge, 2 * r, edge);
    setColor(cr, shade(colour, 0.7));
    cairo_fill(cr);
    // White inlays on the edge, staggered from chip to chip, and a dark seam under the next one.
    setColor(cr, 0xFFF4F4F4);
    for (const double at : {-0.7, -0.1, 0.5}) {
      cairo_rectangle(cr, cx + (at + (k % 2) * 0.2) * r, bottom - edge * 0.85, r * 0.18, edge * 0.7);
    }
    cairo_fill(cr);
    setColor(cr, shade(colour, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_save(cr);
    cairo_translate(cr, cx, bottom - edge);
    cairo_scale(cr, 1, flat);
    cairo_arc(cr, 0, 0, r, 0, kPi);
    cairo_restore(cr);
    cairo_stroke(cr);
  }
  const double top = baseY - count * edge;
  face(top);
  setColor(cr, shade(colour, 1.15));
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, top);
  cairo_scale(cr, 1, flat);
  cairo_arc(cr, 0, 0, r * 0.62, 0, 2 * kPi);
  cairo_restore(cr);
  setColor(cr, 0xFFF4F4F4);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// The picture the logo starts with: a wheel on green felt, a stack of chips on either side of the
// yellow square KX tag, and the AUTO CLICKER band.
scene::Bitmap logoStartPicture(float density) {
  return picture(density, kBadgeW, kBadgeH, [](cairo_t* cr, double, double) {
    badgeGround(cr, 0xFF1E6B34);
    wheel(cr, 72, 64, 58);
    chipStack(cr, 166, 118, 22, 7, 0xFF2CA84A);
    chipStack(cr, 308, 118, 22, 5, 0xFFD62828);
    // The tag: a yellow square with the product's mark.
    roundedRect(cr, 202, 18, 72, 72, 6);
    setColor(cr, kTagYellow);
    cairo_fill_preserve(cr);
    setColor(cr, 0xFF101010);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    drawText(cr, "KX", {.size = 36, .bold = true, .argb = 0xFF101010}, 238, 54);
    clickerBand(cr);
  });
}

// ---------------------------------------------------------------------------------------------
// Prompt pictures

scene::Bitmap controlButton(float density, std::string_view word, std::uint32_t accent) {
  return picture(density, 100, 52, [&](cairo_t* cr, double w, double h) {
    const bool spin = word == "SPIN";
    const std::uint32_t base = spin ? 0xFF22A03A : shade(accent, 1.2);
    roundedRect(cr, 2, 2, w - 4, h - 4, spin ? h / 2 - 2 : 8);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    addStop(g, 0, shade(base, 1.4));
    addStop(g, 1, shade(base, 0.6));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, kWhite);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // A sign before the word: a turning arrow for repeat and undo, a cross for clear.
    const double sx = 18;
    const double sy = h / 2;
    cairo_set_line_width(cr, 3);
    if (word == "REPEAT" || word == "UNDO") {
      const bool back = word == "UNDO";
      cairo_arc(cr, sx, sy, 8, back ? kPi * 1.1 : -kPi * 0.1, back ? kPi * 2.6 : kPi * 1.4);
      cairo_stroke(cr);
      const double ax = back ? sx - 8 : sx + 8;
      cairo_move_to(cr, ax - 4, sy - 4);
      cairo_line_to(cr, ax, sy + 2);
      cairo_line_to(cr, ax + 4, sy - 4);
      cairo_stroke(cr);
    } else if (word == "CLEAR") {
      cairo_move_to(cr, sx - 6, sy - 6);
      cairo_line_to(cr, sx + 6, sy + 6);
      cairo_move_to(cr, sx + 6, sy - 6);
      cairo_line_to(cr, sx - 6, sy + 6);
      cairo_stroke(cr);
    }
    drawText(cr, word, {.size = 13, .bold = true, .argb = kWhite}, spin ? w / 2 : w / 2 + 10, h / 2);
  });
}

// The close-ups of the table's grid points, the same for every casino: painted once, copied into
// each casino's list (they are most of the list's painting).
std::vector<scene::Bitmap> gridCloseups(float density) {
  std::vector<scene::Bitmap> closeups;
  for (const auto& point : kGridPoints) {
    closeups.push_back(picture(density, 100, 80, [&](cairo_t* cr, double w, double h) {
      drawTableCloseup(cr, w, h, point[0], point[1], 30);
    }));
  }
  return closeups;
}

void paintCasino(ArtTarget& target, const Casino& c, const std::vector<scene::Bitmap>& closeups) {
  const float density = target.scene().artDensity;
  const std::string prefix = std::string(c.item) + ":";
  int index = 0;
  target.store(prefix + std::to_string(index++), casinoBadge(density, c));
  for (const scene::Bitmap& closeup : closeups) target.store(prefix + std::to_string(index++), closeup);
  for (int value : c.chips) {
    target.store(prefix + std::to_string(index++),
                 picture(density, 60, 60,
                         [&](cairo_t* cr, double w, double h) { chip(cr, w / 2, h / 2, 28, value); }));
  }
  for (std::string_view word : c.controls) {
    target.store(prefix + std::to_string(index++), controlButton(density, word, c.accent));
  }
}

// ---------------------------------------------------------------------------------------------
// Mascot

scene::Bitmap mascot(float density) {
  return picture(density, 130, 136, [](cairo_t* cr, double, double) {
    constexpr double cx = 65;
    constexpr double cy = 58;
    constexpr double r = 48;
    // Cables hanging from the underside, behind the body.
    constexpr std::array<std::pair<double, std::uint32_t>, 4> kCables = {
        {{-22, 0xFF505860}, {-7, 0xFF2A2E33}, {8, 0xFF3A6FB0}, {22, 0xFF7A8088}}};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 4);
    for (const auto& [dx, colour] : kCables) {
      setColor(cr, colour);
      cairo_move_to(cr, cx + dx, cy + r * 0.8);
      cairo_curve_to(cr, cx + dx * 1.6, cy + r + 14, cx + dx * 0.4, cy + r + 22, cx + dx * 1.3, 132);
      cairo_stroke(cr);
    }
    // Side discs, the white body with its seam, the antenna.
    for (int side : {-1, 1}) shadedBall(cr, cx + side * r * 0.98, cy + 4, 10, 0xFFB4BAC2);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - 16, cy - 20, 4, cx, cy, r);
    addStop(g, 0, 0xFFFFFFFF);
    addStop(g, 0.6, 0xFFE4E8EC);
    addStop(g, 1, 0xFF8E969E);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    setColor(cr, 0xFF9AA2AA);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, cx, cy - 2, r, kPi * 0.08, kPi * 0.92);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx, cy - r - 7);
    cairo_stroke(cr);
    shadedBall(cr, cx, cy - r - 7, 4, 0xFFE03030);
    // The dark visor with two glowing eyes.
    roundedRect(cr, cx - 32, cy - 22, 64, 30, 15);
    setColor(cr, 0xFF1C2430);
    cairo_fill(cr);
    for (int side : {-1, 1}) {
      cairo_pattern_t* eye = cairo_pattern_create_radial(cx + side * 14, cy - 7, 1, cx + side * 14, cy - 7, 8);
      addStop(eye, 0, 0xFFE8FFFF);
      addStop(eye, 0.5, 0xFF30D0F0);
      addStop(eye, 1, 0x0030D0F0);
      cairo_arc(cr, cx + side * 14, cy - 7, 8, 0, 2 * kPi);
      cairo_set_source(cr, eye);
      cairo_fill(cr);
      cairo_pattern_destroy(eye);
    }
  });
}

}  // namespace

namespace {

// The prompt pictures of the result box's corners: a client's newest result (a red box with its
// number, the history strip beside it) with a red dot on the corner to click.
scene::Bitmap resultBoxCorner(float density, int corner) {
  return picture(density, 100, 80, [corner](cairo_t* cr, double w, double h) {
    setColor(cr, 0xFF1B2230);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    for (int k = 0; k < 3; ++k) {  // the strip of older results, smaller, to the right
      roundedRect(cr, 66, 8 + k * 23, 26, 19, 3);
      setColor(cr, k == 1 ? 0xFF141414 : 0xFFD01C1F);
      cairo_fill(cr);
    }
    roundedRect(cr, 12, 18, 44, 44, 5);
    setColor(cr, 0xFFD01C1F);
    cairo_fill(cr);
    drawText(cr, "17", {.size = 26, .bold = true, .argb = 0xFFFFFFFF}, 34, 40, Align::Centre, Align::Centre);
    const double x = corner == 0 ? 12 : 56;
    const double y = corner == 0 ? 18 : 62;
    setColor(cr, 0xFFFFFFFF);
    cairo_arc(cr, x, y, 6, 0, 2 * kPi);
    cairo_fill(cr);
    setColor(cr, 0xFFFF2020);
    cairo_arc(cr, x, y, 4, 0, 2 * kPi);
    cairo_fill(cr);
  });
}

}  // namespace

void paintCasinoArt(ArtTarget& target) {
  const float density = target.scene().artDensity;
  const std::vector<scene::Bitmap> closeups = gridCloseups(density);
  for (const Casino& c : casinos()) paintCasino(target, c, closeups);
  target.store("ReadBox:0", resultBoxCorner(density, 0));
  target.store("ReadBox:1", resultBoxCorner(density, 1));
}

void paintHeaderArt(ArtTarget& target) {
  const float density = target.scene().artDensity;
  target.store("KXP_logo", logoStartPicture(density));
  target.store("ItemKX:0", productBadge(density));
  target.store("ItemKX:1",
               picture(density, 100, 100, [](cairo_t* cr, double w, double) { drawClickCursor(cr, w); }));
  target.store("imgBot", mascot(density));
}

}  // namespace korvex::render::art
