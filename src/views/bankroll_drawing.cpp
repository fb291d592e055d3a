/*
 * Turns plain credit figures and a credit history into canvas draw calls. The text side builds
 * positioned lines first and then paints them. The graph side derives a scale from the two
 * extremes, maps the history to pixel points and draws the curve over the reference lines. Points
 * and reference lines take their rows from the same extremes, so they agree on where a credit
 * lies.
 */
#include "views/bankroll_drawing.h"

#include <algorithm>

namespace korvex::views {

namespace {

const char* const kGraphCredit = " \xE2\x9C\xAA Graph credit for the current set of atoms:";         // " ✪ …"
const char* const kDynamicsCredit = " \xE2\x9C\xAA Dynamics of credit for the current set of atoms:";  // " ✪ …"

render::RectF around(float x, float y, float r) { return {x - r, y - r, x + r, y + r}; }

}  // namespace

std::string bankrollTitle(const Engine& engine) {
  int ready = 0;
  int last = -1;
  for (int i = 0; i < cAtoms_click; ++i) {
    if (engine.Atoms[static_cast<std::size_t>(i)].ready) {
      ++ready;
      last = i;
    }
  }
  // The index kept in the loop is used only here, where exactly one atom is ready and it must be
  // that one.
  if (ready == 1) {
    const tAtom_DB& a = engine.Atom_DB[static_cast<std::size_t>(last)];
    return "[" + a.name + "] " + " SM:" + std::to_string(a.startMax) + " B:" + std::to_string(a.bet_comb);
  }
  if (engine.ar_Stat.size() <= 2) return kGraphCredit;
  std::string title;
  for (int i = 0; i < cAtoms_click; ++i) {
    // The names come out in atom order, not in the order of top_3Atoms, and an index repeated
    // there is named once.
    const IntList& top = engine.top_3Atoms;
    if (std::find(top.begin(), top.end(), i) != top.end()) {
      title += "[" + engine.Atom_DB[static_cast<std::size_t>(i)].name + "] ";
    }
  }
  return title.empty() ? kDynamicsCredit : title;
}

std::array<FigureLine, 6> figureLines(const BankrollFigures& f) {
  return {{
      {{60, 10, 750, 45}, f.title},
      {{60, 60, 270, 110}, "Start: " + std::to_string(f.cre_start)},
      {{60, 100, 270, 150}, "Min: " + std::to_string(f.cre_min)},
      {{60, 140, 270, 190}, "Max: " + std::to_string(f.cre_max)},
      {{60, 180, 270, 230}, "Finish: " + std::to_string(f.cre_finish)},
      {{60, 220, 270, 280}, "Spins: " + std::to_string(f.spins)},
  }};
}

void drawBankrollFigures(render::Canvas& canvas, const BankrollFigures& f) {
  for (const FigureLine& line : figureLines(f)) canvas.fillText(line.box, line.text);
}

GraphScale graphScale(int cre_max, int cre_min) {
  GraphScale s;
  // With extremes 1000 and 0, k is 0.218 and y0 is 232, so 1000 lands on row 14 and 0 on row 232.
  // Equal extremes would divide by zero, hence the fixed 20 pixels per credit. The subtraction is
  // done in double so that extremes far apart cannot overflow int.
  s.k = cre_max != cre_min ? 218.0 / (static_cast<double>(cre_max) - cre_min) : 20.0;
  s.y0 = cre_max * s.k + 14;
  return s;
}

std::vector<GraphPoint> graphPoints(const CreditGraph& g) {
  const IntList& d = g.dynamics_ar;
  // With 30 entries s is 5 and entries 5 to 29 are shown; with 25 or fewer s is 1 and entry 0 is
  // left out. A list of no or one entry therefore yields no points.
  const std::size_t s = d.size() > static_cast<std::size_t>(kShownEntries) ? d.size() - kShownEntries : 1;
  std::vector<GraphPoint> points;
  if (s >= d.size()) return points;
  const GraphScale scale = graphScale(g.cre_max, g.cre_min);
  double x = 7;
  int p = d[s];
  points.push_back({static_cast<float>(x), static_cast<float>(scale.row(p)), p});
  for (std::size_t j = s + 1; j < d.size(); ++j) {
    const int v = d[j];
    // Values 100, 99, 102, 101 get x 7, 26, 26, 45.
    if (v <= p) x += 19;  // a rise stays in its column
    points.push_back({static_cast<float>(x), static_cast<float>(scale.row(v)), v});
    p = v;
  }
  return points;
}

void drawCreditGraph(render::Canvas& canvas, const CreditGraph& g) {
  const GraphScale scale = graphScale(g.cre_max, g.cre_min);
  const struct {
    std::uint32_t argb;
    double level;
  } lines[] = {
      {kLineLime, g.flag_StopWin * 1000.0},
      {kLineGold, static_cast<double>(g.stop_win)},
      {kLineCrimson, static_cast<double>(g.stop_loss)},
      {kLineGreen, 0.0},
  };
  // Levels are not clamped to the extremes: with extremes 1000 and 0, a level of 2000 gives row
  // -204.
  for (const auto& line : lines) {
    const auto y = static_cast<float>(scale.row(line.level));
    canvas.drawLine({kLineLeft, y}, {kLineRight, y}, 5, line.argb);
  }

  const std::vector<GraphPoint> points = graphPoints(g);
  // Each step draws the segment that ends at point i, so a single point draws nothing and the
  // first point never gets a red ring.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const GraphPoint& from = points[i - 1];
    const GraphPoint& to = points[i];
    // The extremes: red rings under the curve's own circles (zero is never marked).
    if (to.value != 0 && to.value == g.cre_max) canvas.drawEllipse(around(to.x, to.y, 5), 10, kExtremeRed);
    if (to.value != 0 && to.value == g.cre_min) canvas.drawEllipse(around(to.x, to.y, 5), 10, kExtremeRed);
    canvas.drawLine({from.x, from.y}, {to.x, to.y}, 5, kCurveBlue);
    canvas.drawEllipse(around(to.x, to.y, 4), 8, kCurveBlue);
    // The start circle is drawn again because the red ring of a nearby end point may just have
    // covered it.
    canvas.drawEllipse(around(from.x, from.y, 4), 8, kCurveBlue);
  }
}

}  // namespace korvex::views
