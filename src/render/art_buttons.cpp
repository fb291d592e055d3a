// The four glossy tab buttons, the round buttons of the spins view and the dashboard, the
// bankroll's stop-win switches and the aggressive-bet switch.
#include <functional>
#include <string_view>
#include <vector>

#include "render/art_draw.h"

namespace korvex::render::art {

namespace {

constexpr std::uint32_t kWordBlue = 0xFF0B1E6E;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// ---------------------------------------------------------------------------------------------
// Tab buttons

enum class Trim { Chevrons, GreenTab, None, OrangeBand };

// The material names the texture to paint and base is the middle tone; the lighter top, darker
// foot and rim are all shaded from it, so one colour restyles a whole button.
struct TabButton {
  std::string_view material;
  std::uint32_t base;
  std::string_view word;
  Trim trim;
};

constexpr TabButton kTabButtons[] = {
    {"matBtnSpins", 0xFF2DB84C, "Spins", Trim::Chevrons},
    {"matBtnBets", 0xFFD5D9DE, "Bets", Trim::GreenTab},
    {"matBtnBankroll", 0xFF2F86E6, "Bankroll", Trim::None},
    {"matBtnAtoms", 0xFFE0332B, "Atoms", Trim::OrangeBand},
};

// Draws in the coordinates of the whole picture and relies on the caller's clip to cut the trim to
// the button's rounded body. The green tab, for one, starts at x 0, outside the body's 1.5 inset.
void drawTrim(cairo_t* cr, Trim trim, double w, double h) {
  switch (trim) {
    case Trim::Chevrons:  // light chevrons pointing right at the right end
      setColor(cr, 0xB0E8FFE8);
      cairo_set_line_width(cr, h * 0.09);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      for (int i = 0; i < 2; ++i) {
        // The chevrons start at w - 30 and w - 19, with tips 8 further right, so the last tip
        // stays 11 units off the right edge.
        const double x = w - 30 + i * 11;
        cairo_move_to(cr, x, h * 0.3);
        cairo_line_to(cr, x + 8, h * 0.5);
        cairo_line_to(cr, x, h * 0.7);
      }
      cairo_stroke(cr);
      break;
    case Trim::GreenTab: {
      cairo_rectangle(cr, 0, 0, 26, h);
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
      addStop(g, 0, 0xFF6EE07A);
      addStop(g, 1, 0xFF1C8F32);
      cairo_set_source(cr, g);
      cairo_fill(cr);
      cairo_pattern_destroy(g);
      break;
    }
    case Trim::OrangeBand:
      // A slanted band 18 units wide, leaning right: it runs from 10 to 28 at the foot and from 34
      // to 52 at the top.
      cairo_move_to(cr, 10, h);
      cairo_line_to(cr, 34, 0);
      cairo_line_to(cr, 52, 0);
      cairo_line_to(cr, 28, h);
      cairo_close_path(cr);
      setColor(cr, 0xFFFF9A1F);
      cairo_fill(cr);
      break;
    case Trim::None:
      break;
  }
}

// Paints from back to front: body, trim, rim, gloss, word. The rim covers the trim's cut edge, and
// the word comes last so that the gloss does not pale it.
void paintTabButton(scene::Bitmap& bitmap, const TabButton& b) {
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  const double w = p.width();
  const double h = p.height();
  const double r = h * 0.3;
  // With the inset of 1.5, the rim's 2-unit stroke reaches one unit outwards and still ends 0.5
  // inside the picture.
  roundedRect(cr, 1.5, 1.5, w - 3, h - 3, r);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  addStop(g, 0, shade(b.base, 1.4));
  addStop(g, 0.5, b.base);
  addStop(g, 1, shade(b.base, 0.62));
  cairo_set_source(cr, g);
  // The path is preserved because the clip below uses the same outline.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_save(cr);
  cairo_clip(cr);
  drawTrim(cr, b.trim, w, h);
  // The clip has to go before the rim is stroked, or the outer half of the line would be cut off.
  // Clipping also consumed the path, so the outline is built again.
  cairo_restore(cr);
  roundedRect(cr, 1.5, 1.5, w - 3, h - 3, r);
  setColor(cr, shade(b.base, 0.45));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  glossOver(cr, 1.5, 1.5, w - 3, h - 3, r);
  // Moves the word away from its trim: right of the green tab or the orange band on the left, left
  // of the chevrons on the right, and centred without trim.
  const double shift = b.trim == Trim::GreenTab ? 10 : (b.trim == Trim::Chevrons ? -10 : (b.trim == Trim::OrangeBand ? 12 : 0));
  drawText(cr, b.word, {.size = h * 0.44, .bold = true, .argb = kWordBlue}, w / 2 + shift, h / 2);
}

// ---------------------------------------------------------------------------------------------
// Round buttons: a glossy disc in a ring and a sign on it

using Sign = std::function<void(cairo_t*, double size)>;

// The sign is a std::function because some signs carry values of their own (a direction, a text, a
// colour) while others are plain functions. It gets the button's width and draws in fractions of
// it.
struct RoundButton {
  std::string_view material;
  std::uint32_t disc;
  std::uint32_t ring;
  Sign sign;
};

void fastForward(cairo_t* cr, double s) {
  for (int i = 0; i < 2; ++i) {
    // The first triangle spans 0.3 to 0.5 of the size and the second 0.5 to 0.7, so they touch and
    // the pair is centred.
    const double x = s * (0.3 + 0.2 * i);
    cairo_move_to(cr, x, s * 0.33);
    cairo_line_to(cr, x + s * 0.2, s * 0.5);
    cairo_line_to(cr, x, s * 0.67);
    cairo_close_path(cr);
  }
  setColor(cr, kWhite);
  cairo_fill(cr);
}

void cross(cairo_t* cr, double s) {
  setColor(cr, kWhite);
  cairo_set_line_width(cr, s * 0.11);
  // The round cap stays set on the context; this does not reach other buttons, since
  // paintButtonArt makes a new Paint for each.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, s * 0.34, s * 0.34);
  cairo_line_to(cr, s * 0.66, s * 0.66);
  cairo_move_to(cr, s * 0.66, s * 0.34);
  cairo_line_to(cr, s * 0.34, s * 0.66);
  cairo_stroke(cr);
}

void plus(cairo_t* cr, double s) {
  setColor(cr, kWhite);
  cairo_set_line_width(cr, s * 0.12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, s * 0.5, s * 0.3);
  cairo_line_to(cr, s * 0.5, s * 0.7);
  cairo_move_to(cr, s * 0.3, s * 0.5);
  cairo_line_to(cr, s * 0.7, s * 0.5);
  cairo_stroke(cr);
}

// The direction mirrors the shape about the middle: 1 puts the tip at 0.7 and the base at 0.35, -1
// puts them at 0.3 and 0.65.
Sign triangle(double direction) {  // -1 left, +1 right
  return [direction](cairo_t* cr, double s) {
    cairo_move_to(cr, s * (0.5 + 0.2 * direction), s * 0.5);
    cairo_line_to(cr, s * (0.5 - 0.15 * direction), s * 0.3);
    cairo_line_to(cr, s * (0.5 - 0.15 * direction), s * 0.7);
    cairo_close_path(cr);
    setColor(cr, kWhite);
    cairo_fill(cr);
  };
}

// The sign keeps only a view of the text, so the characters must outlive it; roundButtons passes
// literals. Three characters such as "x10" get the smaller size 0.3, two such as "x2" get 0.36.
Sign label(std::string_view text, std::uint32_t colour) {
  return [text, colour](cairo_t* cr, double s) {
    drawText(cr, text, {.size = s * (text.size() > 2 ? 0.3 : 0.36), .bold = true, .argb = colour}, s / 2,
             s / 2);
  };
}

Sign bolt(std::uint32_t colour) {
  return [colour](cairo_t* cr, double s) {
    constexpr double kBolt[][2] = {{0.56, 0.2}, {0.34, 0.54}, {0.48, 0.54}, {0.42, 0.8},
                                   {0.66, 0.44}, {0.52, 0.44}, {0.6, 0.2}};
    // There is no move_to: on an empty path Cairo's first line_to only sets the starting point.
    // The path must therefore be empty here, which holds because glossyDisc ends with a fill.
    for (const auto& pt : kBolt) cairo_line_to(cr, s * pt[0], s * pt[1]);
    cairo_close_path(cr);
    setColor(cr, colour);
    cairo_fill(cr);
  };
}

constexpr std::uint32_t kBlackRing = 0xFF000000;
constexpr std::uint32_t kSwitchOff = 0xFF9C9C9C;
constexpr std::uint32_t kSwitchOn = 0xFF9BE82C;
constexpr std::uint32_t kOnRing = 0xFF3D7A12;
constexpr std::uint32_t kOffLabel = 0xFF262626;
constexpr std::uint32_t kOnLabel = 0xFF1034C8;

// Switches come in pairs of materials with the same sign: the _1 entry is grey in a black ring,
// the _2 entry green in a green ring. A new switch needs both entries.
std::vector<RoundButton> roundButtons() {
  return {
      {"matBtnNext", 0xFF7E2FC0, kBlackRing, fastForward},
      {"matBtnDel", 0xFFD8261C, kBlackRing, cross},
      {"matBtnAdd", 0xFF23A93B, kBlackRing, plus},
      {"matLeft", 0xFF52B6F2, kBlackRing, triangle(-1)},
      {"matRight", 0xFF52B6F2, kBlackRing, triangle(1)},
      {"matSW2_1", kSwitchOff, kBlackRing, label("x2", kOffLabel)},
      {"matSW4_1", kSwitchOff, kBlackRing, label("x4", kOffLabel)},
      {"matSW10_1", kSwitchOff, kBlackRing, label("x10", kOffLabel)},
      {"matSW2_2", kSwitchOn, kOnRing, label("x2", kOnLabel)},
      {"matSW4_2", kSwitchOn, kOnRing, label("x4", kOnLabel)},
      {"matSW10_2", kSwitchOn, kOnRing, label("x10", kOnLabel)},
      {"matAnger_1", kSwitchOff, kBlackRing, bolt(0xFF000000)},
      {"matAnger_2", kSwitchOn, kOnRing, bolt(kOnLabel)},
  };
}

}  // namespace

// Each texture goes through the same three steps: blank clears it, a painter draws into it, done
// reports it changed.
void paintButtonArt(ArtTarget& target) {
  for (const TabButton& b : kTabButtons) {
    paintTabButton(target.blank(b.material), b);
    target.done(b.material);
  }
  for (const RoundButton& b : roundButtons()) {
    {
      // The inner block ends the Paint, and so flushes the drawing into the bitmap, before done
      // reports it. For tab buttons the return from paintTabButton does the same.
      Paint p(target.blank(b.material));
      glossyDisc(p.cr(), p.width(), b.disc, b.ring);
      b.sign(p.cr(), p.width());
    }
    target.done(b.material);
  }
}

}  // namespace korvex::render::art
