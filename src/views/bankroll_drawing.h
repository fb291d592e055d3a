// The bankroll view's pictures: the figures page on the panel texture (771 × 268) and the credit
// graph on the transparent layer in front of it (572 × 268). Pure drawing from plain values; the
// window object gathers them and marks the textures.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "render/canvas.h"

namespace korvex::views {

// The title over the figures: the one ready atom with its SM and B figures; otherwise the atoms of
// top_3Atoms once more than two spins are in, or a general line.
std::string bankrollTitle(const Engine& engine);

struct BankrollFigures {
  std::string title;
  int cre_start = 0, cre_min = 0, cre_max = 0, cre_finish = 0;
  std::size_t spins = 0;
};

struct FigureLine {
  render::RectF box;
  std::string text;
};
std::array<FigureLine, 6> figureLines(const BankrollFigures& f);
// The title and the five figures, in the canvas's current fill and size.
void drawBankrollFigures(render::Canvas& canvas, const BankrollFigures& f);

// The graph's vertical scale: a credit v lies on row y0 − v·k, the maximum on row 14 and, when the
// extremes differ, the minimum on row 232.
struct GraphScale {
  double k = 20;
  double y0 = 14;
  double row(double v) const { return y0 - v * k; }
};
GraphScale graphScale(int cre_max, int cre_min);

inline constexpr std::uint32_t kLineLime = 0xFF00FF00;
inline constexpr std::uint32_t kLineGold = 0xFFFFD700;
inline constexpr std::uint32_t kLineCrimson = 0xFFDC143C;
inline constexpr std::uint32_t kLineGreen = 0xFF008000;
inline constexpr std::uint32_t kCurveBlue = 0xFF0000FF;
inline constexpr std::uint32_t kExtremeRed = 0xFFFF0000;
inline constexpr float kLineLeft = 10;
inline constexpr float kLineRight = 470;
inline constexpr int kShownEntries = 25;

struct CreditGraph {
  int cre_max = 0, cre_min = 0;
  int flag_StopWin = 2;
  int stop_win = 0, stop_loss = 0;
  IntList dynamics_ar;
};

// The graph's points: from entry s = 1 (or the 25th from the end), x from 7, a rise drawn in the
// same column, a fall or repeat 19 pixels further right.
struct GraphPoint {
  float x, y;
  int value;
};
std::vector<GraphPoint> graphPoints(const CreditGraph& g);

// Four reference lines (stop-win switch level, stop-win, stop-loss, zero), then the blue polyline
// with its circles and the red circles on the extremes.
void drawCreditGraph(render::Canvas& canvas, const CreditGraph& g);

}  // namespace korvex::views
