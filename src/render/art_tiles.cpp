// The atoms dashboard: its black ground, the tile frames (their colour tells an atom's state), the
// ten molecule faces, the padlock of an empty slot, and the faces of the Expert and debug switches.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/records.h"
#include "render/art_draw.h"

namespace korvex::render::art {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kYellow = 0xFFFFE01A;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

struct SolidMaterial {
  std::string_view material;
  std::uint32_t argb;
};

constexpr SolidMaterial kSolids[] = {
    {"matAtomDashboard", kBlack}, {"matBlackDebug", kBlack}, {"matModON", 0xFF41E421},
    {"matModOFF", 0xFFAB0A0A},    {"matSleep", 0xFF78A270},  {"matAmn1", 0xFF41E421},
};

// ---------------------------------------------------------------------------------------------
// Molecule faces

// The tiles' names are the engine's (kAtomTileNames), which korvex-backtest --atoms also takes;
// these are the colours they are written in.
constexpr std::array<bool, cAtoms_click> kWhiteName = {false, false, false, false, true,
                                                       false, true,  true,  true,  false};  // else yellow

struct AtomFace {
  std::string_view name;
  bool whiteName;
};

// n balls on a sunflower spiral round the picture's centre, joined to their nearest elder.
void drawMolecule(cairo_t* cr, int n, double cx, double cy, double span) {
  const double r = n == 1 ? span * 0.55 : span * 0.62 / std::sqrt(static_cast<double>(n));
  const double step = n == 1 ? 0 : (span - r) / std::sqrt(static_cast<double>(n - 1));
  constexpr double kGolden = 2.39996322972865332;  // radians
  std::array<std::array<double, 2>, 10> at{};
  for (int i = 0; i < n; ++i) {
    const double d = step * std::sqrt(static_cast<double>(i));
    at[static_cast<std::size_t>(i)] = {cx + d * std::cos(i * kGolden + 0.6), cy + d * std::sin(i * kGolden + 0.6)};
  }
  setColor(cr, 0xFF9A9A9A);
  cairo_set_line_width(cr, std::max(2.0, r * 0.35));
  for (int i = 1; i < n; ++i) {
    int nearest = 0;
    double best = 1e9;
    for (int j = 0; j < i; ++j) {
      const double dx = at[static_cast<std::size_t>(i)][0] - at[static_cast<std::size_t>(j)][0];
      const double dy = at[static_cast<std::size_t>(i)][1] - at[static_cast<std::size_t>(j)][1];
      if (dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        nearest = j;
      }
    }
    cairo_move_to(cr, at[static_cast<std::size_t>(i)][0], at[static_cast<std::size_t>(i)][1]);
    cairo_line_to(cr, at[static_cast<std::size_t>(nearest)][0], at[static_cast<std::size_t>(nearest)][1]);
  }
  cairo_stroke(cr);
  for (int i = n - 1; i >= 0; --i) {
    shadedBall(cr, at[static_cast<std::size_t>(i)][0], at[static_cast<std::size_t>(i)][1], r,
               i % 2 == 0 ? 0xFFD42121 : 0xFFE8E8E8);
  }
}

void paintAtomFace(scene::Bitmap& bitmap, int number, const AtomFace& face) {
  fillSolid(bitmap, kBlack);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  drawMolecule(cr, number, 44, 40, 28);
  drawText(cr, std::to_string(number), {.size = 13, .bold = true, .argb = 0xFFD8D8D8}, p.width() - 4, 3,
           Align::End, Align::Start);
  drawText(cr, face.name, {.size = 15, .bold = true, .argb = face.whiteName ? kWhite : kYellow}, p.width() / 2,
           p.height() - 3, Align::Centre, Align::End);
}

// ---------------------------------------------------------------------------------------------
// Padlock, Expert head, beetle

cairo_pattern_t* goldGradient(double y0, double y1) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  addStop(g, 0, 0xFFFFF0A0);
  addStop(g, 0.5, 0xFFE0B020);
  addStop(g, 1, 0xFF8A6008);
  return g;
}

void paintPadlock(scene::Bitmap& bitmap) {
  fillSolid(bitmap, kBlack);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  const double c = p.width() / 2;
  cairo_pattern_t* gold = goldGradient(4, p.height() - 4);
  cairo_arc(cr, c, c, c - 6, 0, 2 * kPi);
  cairo_set_line_width(cr, 5);
  cairo_set_source(cr, gold);
  cairo_stroke(cr);
  // The shackle, then the body over its ends.
  cairo_arc(cr, c, c - 6, 13, kPi, 2 * kPi);
  cairo_line_to(cr, c + 13, c + 2);
  cairo_move_to(cr, c - 13, c - 6);
  cairo_line_to(cr, c - 13, c + 2);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  roundedRect(cr, c - 21, c - 2, 42, 30, 5);
  cairo_fill(cr);
  cairo_pattern_destroy(gold);
  setColor(cr, 0xFF2A1A00);
  cairo_arc(cr, c, c + 9, 4.5, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_move_to(cr, c - 2.5, c + 10);
  cairo_line_to(cr, c + 2.5, c + 10);
  cairo_line_to(cr, c + 3.5, c + 21);
  cairo_line_to(cr, c - 3.5, c + 21);
  cairo_fill(cr);
}

void paintExpertHead(scene::Bitmap& bitmap, std::uint32_t colour) {
  fillSolid(bitmap, kBlack);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  // A head in profile, looking right.
  cairo_move_to(cr, 30, 84);
  cairo_curve_to(cr, 30, 70, 16, 60, 17, 40);
  cairo_curve_to(cr, 18, 18, 36, 8, 52, 9);
  cairo_curve_to(cr, 68, 10, 76, 22, 74, 36);
  cairo_line_to(cr, 81, 48);
  cairo_line_to(cr, 74, 51);
  cairo_curve_to(cr, 76, 56, 73, 58, 74, 62);
  cairo_curve_to(cr, 74, 68, 68, 70, 60, 69);
  cairo_line_to(cr, 60, 84);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(16, 0, 82, 0);
  addStop(g, 0, shade(colour, 0.7));
  addStop(g, 1, shade(colour, 1.2));
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // A puzzle piece set into the head: a square with one knob above and one at the right.
  const std::uint32_t piece = shade(colour, 0.45);
  setColor(cr, piece);
  cairo_rectangle(cr, 34, 30, 20, 20);
  cairo_fill(cr);
  cairo_arc(cr, 44, 29, 5, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_arc(cr, 55, 40, 5, 0, 2 * kPi);
  cairo_fill(cr);
}

void paintBeetle(scene::Bitmap& bitmap, std::uint32_t colour) {
  fillSolid(bitmap, kBlack);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  const std::uint32_t dark = shade(colour, 0.5);
  // Legs and antennae under the body.
  setColor(cr, dark);
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int side : {-1, 1}) {
    for (int k = 0; k < 3; ++k) {
      const double y = 40 + k * 14;
      cairo_move_to(cr, 45 + side * 12, y);
      cairo_line_to(cr, 45 + side * 27, y - 6 + k * 6);
      cairo_line_to(cr, 45 + side * 32, y + 2 + k * 5);
    }
    cairo_move_to(cr, 45 + side * 4, 16);
    cairo_curve_to(cr, 45 + side * 8, 8, 45 + side * 14, 6, 45 + side * 18, 9);
  }
  cairo_stroke(cr);
  shadedBall(cr, 45, 22, 9, colour);
  cairo_save(cr);
  cairo_translate(cr, 45, 54);
  cairo_scale(cr, 20, 27);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(38, 44, 2, 45, 54, 30);
  addStop(g, 0, shade(colour, 1.5));
  addStop(g, 0.6, colour);
  addStop(g, 1, dark);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The line between the wing cases and a few spots.
  setColor(cr, dark);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 45, 29);
  cairo_line_to(cr, 45, 80);
  cairo_stroke(cr);
  for (const auto& spot : {std::array<double, 2>{36, 48}, {54, 48}, {37, 64}, {53, 64}}) {
    cairo_arc(cr, spot[0], spot[1], 3.2, 0, 2 * kPi);
    cairo_fill(cr);
  }
}

// An eye of the switches' faces: two arcs meeting at its corners, filled light and outlined in
// `colour`, a shaded iris and a black pupil.
struct EyeShape {
  double cx, cy;      // its centre
  double halfWidth;   // from the centre to each corner
  double bulgeX;      // the arcs' control points, from the centre across
  double bulgeY;      // and up or down
  double iris, pupil;  // radii
};
void drawEye(cairo_t* cr, const EyeShape& e, std::uint32_t colour) {
  cairo_move_to(cr, e.cx - e.halfWidth, e.cy);
  cairo_curve_to(cr, e.cx - e.bulgeX, e.cy - e.bulgeY, e.cx + e.bulgeX, e.cy - e.bulgeY, e.cx + e.halfWidth, e.cy);
  cairo_curve_to(cr, e.cx + e.bulgeX, e.cy + e.bulgeY, e.cx - e.bulgeX, e.cy + e.bulgeY, e.cx - e.halfWidth, e.cy);
  cairo_close_path(cr);
  setColor(cr, shade(colour, 1.6));
  cairo_fill_preserve(cr);
  setColor(cr, colour);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  shadedBall(cr, e.cx, e.cy, e.iris, colour);
  setColor(cr, kBlack);
  cairo_arc(cr, e.cx, e.cy, e.pupil, 0, 2 * kPi);
  cairo_fill(cr);
}

// The "Read results" switch: an eye over a result box with a number in it.
void paintReadingEye(scene::Bitmap& bitmap, std::uint32_t colour) {
  fillSolid(bitmap, kBlack);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  drawEye(cr, {.cx = 45, .cy = 34, .halfWidth = 33, .bulgeX = 17, .bulgeY = 24, .iris = 12, .pupil = 5}, colour);
  // The box it reads.
  roundedRect(cr, 27, 58, 36, 26, 4);
  setColor(cr, shade(colour, 0.55));
  cairo_fill(cr);
  drawText(cr, "17", {.size = 17, .bold = true, .argb = 0xFFFFFFFF}, 45, 71, Align::Centre, Align::Centre);
}

// The "Look before clicking" switch: an eye over a betting grid; off, a bar across the eye.
void paintLookingEye(scene::Bitmap& bitmap, std::uint32_t colour, bool on) {
  fillSolid(bitmap, kBlack);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  // The grid it looks at: three rows of four cells.
  setColor(cr, shade(colour, 0.45));
  cairo_rectangle(cr, 15, 50, 60, 33);
  cairo_fill(cr);
  setColor(cr, shade(colour, 1.5));
  cairo_set_line_width(cr, 2);
  for (int k = 0; k <= 4; ++k) {
    cairo_move_to(cr, 15 + 15 * k, 50);
    cairo_line_to(cr, 15 + 15 * k, 83);
  }
  for (int k = 0; k <= 3; ++k) {
    cairo_move_to(cr, 15, 50 + 11 * k);
    cairo_line_to(cr, 75, 50 + 11 * k);
  }
  cairo_stroke(cr);
  // The eye above it.
  drawEye(cr, {.cx = 45, .cy = 26, .halfWidth = 28, .bulgeX = 14, .bulgeY = 20, .iris = 10, .pupil = 4}, colour);
  if (!on) {
    setColor(cr, 0xFFD83030);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 18, 44);
    cairo_line_to(cr, 72, 8);
    cairo_stroke(cr);
  }
}

constexpr std::uint32_t kSwitchGrey = 0xFF9A9A9A;
constexpr std::uint32_t kSwitchGreen = 0xFF3FCB3A;

}  // namespace

void paintTileArt(ArtTarget& target) {
  for (const SolidMaterial& s : kSolids) {
    fillSolid(target.blank(s.material), s.argb);
    target.done(s.material);
  }
  // The has-bets frame carries a yellow mark on its top edge.
  {
    Paint p(target.bitmap("matAmn1"));
    setColor(p.cr(), 0xFFE6D905);
    cairo_rectangle(p.cr(), 17, 0, 35, 33);  // pixels x 17..51, y 0..32
    cairo_fill(p.cr());
  }
  for (std::size_t i = 0; i < kAtomTileNames.size(); ++i) {
    const std::string material = "matMod" + std::to_string(i + 1);
    paintAtomFace(target.blank(material), static_cast<int>(i + 1), {kAtomTileNames[i], kWhiteName[i]});
    target.done(material);
  }
  paintPadlock(target.blank("matModLock"));
  paintExpertHead(target.blank("matExpOff"), kSwitchGrey);
  paintExpertHead(target.blank("matExpOn"), kSwitchGreen);
  paintBeetle(target.blank("matBugsOff"), kSwitchGrey);
  paintBeetle(target.blank("matBugsOn"), kSwitchGreen);
  paintReadingEye(target.blank("matReadOff"), kSwitchGrey);
  paintReadingEye(target.blank("matReadOn"), kSwitchGreen);
  paintLookingEye(target.blank("matLookOff"), kSwitchGrey, false);
  paintLookingEye(target.blank("matLookOn"), kSwitchGreen, true);
  for (const char* m : {"matModLock", "matExpOff", "matExpOn", "matBugsOff", "matBugsOn", "matReadOff", "matReadOn",
                        "matLookOff", "matLookOn"}) {
    target.done(m);
  }
}

}  // namespace korvex::render::art
