// The bankroll view: the credit graph's scale, reference lines, polyline and circles; the title and
// figures; the start page before the first spin.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "form_views_fixture.h"
#include "pixels.h"
#include "views/bankroll_drawing.h"
#include "views/bets_drawing.h"

namespace korvex::render {
namespace {

using testing::changed;
using testing::countIf;
using testing::px;
using testing::Region;
using testing::visible;

// The expected numbers come from spreading max - min over the 218 rows between 14 and 232: k = 218
// / (max - min) and row(v) = 14 + (max - v) * k. For 300 and -200, k is 218 / 500 = 0.436, and
// zero lands on 14 + 300 * 0.436 = 144.8. Rows grow downwards, so a higher credit has a smaller
// row.
TEST(CreditGraph, ScaleMapsTheMaximumToRow14AndTheMinimumToRow232) {
  struct Case {
    int max, min;
    double k, zeroRow;
  };
  for (const Case& c : {Case{300, -200, 0.436, 144.8}, Case{100, 0, 2.18, 232}, Case{0, -50, 4.36, 14}}) {
    const views::GraphScale s = views::graphScale(c.max, c.min);
    EXPECT_NEAR(s.k, c.k, 1e-9);
    EXPECT_NEAR(s.row(0), c.zeroRow, 1e-9);
    EXPECT_NEAR(s.row(c.max), 14, 1e-9);
    EXPECT_NEAR(s.row(c.min), 232, 1e-9);
  }
  EXPECT_NEAR(views::graphScale(300, -200).row(2000), -727.2, 1e-9);  // lime line of x2, off the layer
  // With max equal to min there is no span to divide by, so a fixed k of 20 is expected and the
  // single value still sits on row 14.
  const views::GraphScale flat = views::graphScale(50, 50);
  EXPECT_EQ(flat.k, 20);
  EXPECT_NEAR(flat.row(50), 14, 1e-9);
}

scene::Bitmap drawGraph(const views::CreditGraph& g) {
  scene::Bitmap b(572, 268);
  Canvas canvas(b);
  canvas.beginScene();
  views::drawCreditGraph(canvas, g);
  canvas.endScene();
  return b;
}

// Regions are half-open: {x, 56, x + 1, 59} is one column wide and covers rows 56 to 58. The plain
// function pointer accepts lambdas only if they capture nothing.
bool has(const scene::Bitmap& b, Region r, bool (*test)(testing::Px)) { return countIf(b, r, test) > 0; }

TEST(CreditGraph, FourReferenceLinesAcrossX10To470) {
  // Zero on row 144.8, stop-win 200 on 57.6, stop-loss -100 on 188.4, the x2 level far above.
  const scene::Bitmap b = drawGraph(
      {.cre_max = 300, .cre_min = -200, .flag_StopWin = 2, .stop_win = 200, .stop_loss = -100, .dynamics_ar = {0}});
  // The three columns probe near both ends and in the middle of the lines. The stop-win and
  // stop-loss rows, 57.6 and 188.4, fall between whole pixels, so a match in any of three
  // neighbouring rows is enough.
  for (int x : {11, 240, 468}) {
    EXPECT_TRUE(testing::green(px(b, x, 145))) << x;
    EXPECT_TRUE(testing::green(px(b, x, 143))) << x;
    EXPECT_TRUE(has(b, {x, 56, x + 1, 59}, [](testing::Px p) { return p.a > 200 && p.r > 240 && p.g > 200 && p.b < 40; }));
    EXPECT_TRUE(has(b, {x, 187, x + 1, 190}, [](testing::Px p) { return p.a > 200 && p.r > 200 && p.g < 40 && p.b > 40; }));
  }
  EXPECT_FALSE(visible(px(b, 8, 145)));    // flat ends at x 10 and 470
  EXPECT_FALSE(visible(px(b, 472, 145)));
  EXPECT_FALSE(visible(px(b, 240, 140)));  // five pixels thick round row 144.8
  EXPECT_FALSE(visible(px(b, 240, 149)));
  EXPECT_FALSE(has(b, testing::whole(b), testing::lime));
  // Fewer than two entries from the first shown one: no curve.
  EXPECT_FALSE(has(b, testing::whole(b), testing::blue));
  // Entry 0 is not plotted, so these two entries leave a single point, which gets neither a curve
  // nor a blue circle.
  const scene::Bitmap one = drawGraph({.cre_max = 100, .cre_min = 0, .dynamics_ar = {0, 100}});
  EXPECT_FALSE(has(one, testing::whole(one), testing::blue));
}

TEST(CreditGraph, RisesStayInTheirColumnFallsStepRight) {
  // 100, 300 (rise: same column, the maximum on row 14), -200 (fall: 19 right, the minimum on 232),
  // 50 (rise again).
  const views::CreditGraph g{.cre_max = 300, .cre_min = -200, .stop_win = 500, .stop_loss = -500,
                             .dynamics_ar = {0, 100, 300, -200, 50}};
  // With k = 0.436 the stop-win level of 500 falls on row -73.2 and the stop-loss level of -500 on
  // row 362.8. Both are off the 268-row bitmap, so neither line can colour the pixels probed
  // below.
  const std::vector<views::GraphPoint> points = views::graphPoints(g);
  ASSERT_EQ(points.size(), 4u);
  const float xs[] = {7, 7, 26, 26};
  // The first value, 100, is 200 below the maximum: 14 + 87.2 = 101.2. The last, 50, is 250 above
  // the minimum: 232 - 109 = 123.
  const double rows[] = {14 + 200 * 0.436, 14, 232, 232 - 250 * 0.436};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i].x, xs[i]);
    EXPECT_NEAR(points[i].y, rows[i], 1e-3);
  }

  const scene::Bitmap b = drawGraph(g);
  EXPECT_TRUE(testing::blue(px(b, 7, 60)));  // the rise 100 → 300, drawn in column 7
  EXPECT_FALSE(has(b, {17, 30, 22, 100}, testing::blue));  // right of the circles at x 7
  // Red rings (radius 5, 10 thick) show just outside the blue circles at the maximum and minimum.
  EXPECT_TRUE(testing::red(px(b, 16, 14)));
  // Each probe lies 9 pixels from its point's centre, inside the ring's outer reach of 10 but past
  // the blue circle drawn over it.
  EXPECT_TRUE(testing::red(px(b, 7, 5)));
  EXPECT_TRUE(testing::red(px(b, 35, 232)));
  EXPECT_TRUE(testing::blue(px(b, 26, 180)));  // the rise -200 → 50 in column 26
  EXPECT_TRUE(testing::blue(px(b, 30, 123)));  // the blue circle round the last point
}

TEST(CreditGraph, ZeroIsNeverMarkedAsAnExtreme) {
  // 50, 0 (the minimum but zero), 100 (the maximum).
  const scene::Bitmap b = drawGraph({.cre_max = 100, .cre_min = 0, .dynamics_ar = {0, 50, 0, 100}});
  // The region surrounds the zero entry, which falls from 50 and so moves one step right to x 26,
  // on row 232. The maximum of 100 is a rise in that same column, hence the ring probed at x 35 on
  // row 14.
  EXPECT_FALSE(has(b, {17, 222, 37, 242}, testing::red));
  EXPECT_TRUE(testing::red(px(b, 35, 14)));
}

TEST(CreditGraph, AtMostTheLast25EntriesAreShown) {
  // Each entry is lower than the one before, so each point after the first steps 19 to the right
  // and the last x gives away how many points were kept.
  auto falling = [](int n) {
    IntList d;
    for (int i = 0; i < n; ++i) d.push_back(-i);
    return d;
  };
  struct Case {
    int entries;
    float lastX;
  };
  // 25 entries: entries 1..24 from x 7; 30 entries: entries 5..29, 25 points.
  for (const Case& c : {Case{25, 7 + 19 * 23}, Case{26, 7 + 19 * 24}, Case{30, 7 + 19 * 24}}) {
    SCOPED_TRACE(c.entries);
    const views::CreditGraph g{.cre_max = 0, .cre_min = -(c.entries - 1), .dynamics_ar = falling(c.entries)};
    const auto points = views::graphPoints(g);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back().x, c.lastX);
    // The first plotted index is 1 for up to 25 entries and n - 25 beyond that. Since entry i
    // holds -i, 26 entries start at -1 and 30 entries start at -5.
    EXPECT_EQ(points.front().value, c.entries > 25 ? -(c.entries - 25) : -1);
    const scene::Bitmap b = drawGraph(g);
    const int last = static_cast<int>(c.lastX);
    // The last value equals cre_min, so its circle is looked for around row 232. The check after
    // it makes sure that no blue lies further right.
    EXPECT_TRUE(has(b, {last - 2, 228, last + 3, 236}, testing::blue));
    EXPECT_FALSE(has(b, {last + 10, 0, 572, 268}, testing::blue));
  }
}

using BankrollView = testing::FormViews;

// The steps share one engine, and each builds on the state left by the one before: no statistics
// yet, then two top atoms named in list order, then an empty top list, and last a single ready
// atom shown with its startMax and bet_comb.
TEST_F(BankrollView, TitleNamesTheOneReadyAtomOrTheTopAtoms) {
  Engine& e = form.engine;
  EXPECT_EQ(views::bankrollTitle(e), " \xE2\x9C\xAA Graph credit for the current set of atoms:");
  e.ar_Stat = {1, 2, 3};
  e.top_3Atoms = {9, 1};
  EXPECT_EQ(views::bankrollTitle(e), "[Comb] [DCold] ");
  e.top_3Atoms = {};
  EXPECT_EQ(views::bankrollTitle(e), " \xE2\x9C\xAA Dynamics of credit for the current set of atoms:");
  // Clears the flag on the other clickable atoms as well, because the single-atom title needs
  // index 5 to be the one that is ready.
  for (std::size_t i = 0; i < cAtoms_click; ++i) e.Atoms[i].ready = i == 5;
  e.Atom_DB[5].startMax = 7;
  e.Atom_DB[5].bet_comb = 3;
  e.ar_Stat = {1};
  EXPECT_EQ(views::bankrollTitle(e), "[G-17]  SM:7 B:3");
}

TEST_F(BankrollView, BeforeTheFirstSpinTheStartPageShowsAndTheGraphLayerStaysEmpty) {
  click("btnBankroll");
  ASSERT_EQ(form.botMainMenu, 3);
  const scene::Bitmap& panel = tex("matBankroll");
  for (const RectF& box : views::kTitleWordBoxes) {
    // Ink is measured as pixels that differ from clrBitmapBankroll, the panel's background, so the
    // background's own picture does not count.
    EXPECT_GT(changed(panel, form.clrBitmapBankroll,
                      {static_cast<int>(box.left), static_cast<int>(box.top), 750, static_cast<int>(box.bottom)}),
              100);
  }
  EXPECT_GT(changed(panel, form.clrBitmapBankroll, {40, 160, 750, 240}), 600);
  EXPECT_EQ(changed(panel, form.clrBitmapBankroll, {0, 0, 771, 40}), 0);
  const scene::Bitmap& graph = tex("matNullPNG");
  EXPECT_EQ(countIf(graph, testing::whole(graph), visible), 0);
}

TEST_F(BankrollView, AfterSpinsTheFiguresAndTheCurveAreDrawn) {
  click("btnSpins");
  settle();
  for (int n : {32, 15, 19, 4, 21, 2, 25, 17}) {
    // A spin can make the form leave menu 1, for instance by opening the bets view. The number
    // buttons are then reached again through btnSpins before the next click.
    if (form.botMainMenu != 1) {
      click("btnSpins");
      settle();
    }
    click("pln" + std::to_string(n));
    settle();
  }
  click("btnBankroll");
  ASSERT_EQ(form.botMainMenu, 3);
  const tBets_OVERALL& o = form.engine.Bets_OVERALL;
  // Entry 0 is not plotted and a curve needs two points, so three entries are the least that can
  // produce the blue pixels expected below.
  ASSERT_GE(o.dynamics_ar.size(), 3u);
  const scene::Bitmap& panel = tex("matBankroll");
  // Only the boxes are used here. The lines are built from an empty argument, so the test relies
  // on the positions not depending on the figures.
  for (const views::FigureLine& line : views::figureLines({})) {
    const RectF& r = line.box;
    EXPECT_GT(changed(panel, form.clrBitmapBankroll,
                      {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                       static_cast<int>(r.bottom)}),
              100);
  }
  EXPECT_EQ(changed(panel, form.clrBitmapBankroll, {280, 60, 771, 268}), 0);  // figures stop at x 270
  const scene::Bitmap& graph = tex("matNullPNG");
  EXPECT_TRUE(has(graph, testing::whole(graph), testing::blue));
  const double zero = views::graphScale(o.cre_max, o.cre_min).row(0);
  // Zero may lie outside the range of credits and so off the layer. The margin of 3 keeps the
  // whole line, five pixels thick, inside the 268 rows before its colour is probed.
  if (zero > 3 && zero < 265) {
    EXPECT_TRUE(testing::green(px(graph, 465, static_cast<int>(std::lround(zero)))));
  }
}

}  // namespace
}  // namespace korvex::render
