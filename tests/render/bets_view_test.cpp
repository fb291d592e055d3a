// The bets view's drawing: title page, the "no current bets" line, the bet list in columns of seven
// with key numbers in red, and the summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_views_fixture.h"
#include "pixels.h"
#include "views/bets_drawing.h"

namespace korvex::render {
namespace {

using testing::changed;
using testing::countIf;
using testing::Region;
using testing::visible;

// The casts drop any fraction. The entry boxes have whole-number edges, so their regions match
// them exactly.
Region region(const RectF& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

// One bet list with its expected outcome. The bets are written in ascending number order, the
// order in which the tests expect the entries to appear, and entries is how many boxes should hold
// ink.
struct ListCase {
  const char* what;
  std::vector<std::pair<int, int>> bets;  // number, amount
  IntList keys;
  int entries;
};

scene::Bitmap drawList(const ListCase& c, int* total) {
  MoneyArray money{};
  // Amounts are stored by number, so a number listed twice would keep just its last amount and the
  // sum taken over c.bets would no longer match the total.
  for (auto [n, amount] : c.bets) money[static_cast<std::size_t>(n)] = amount;
  scene::Bitmap b(771, 268);
  Canvas canvas(b);
  canvas.beginScene();
  *total = views::drawBetList(canvas, money, c.keys);
  canvas.endScene();
  return b;
}

// The cases sit on both sides of the column limit: seven entries fill boxes 0 to 6, and the eighth
// opens box 7 at the top of the next column.
TEST(BetList, EntriesFillColumnsOfSevenAndNothingElse) {
  const std::vector<ListCase> cases = {
      {"two numbers", {{17, 3}, {32, 1}}, {}, 2},
      {"one full column", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 2}}, {}, 7},
      {"eight spill into a second column", {{0, 1}, {4, 2}, {8, 1}, {12, 1}, {16, 1}, {20, 1}, {24, 1}, {36, 5}}, {}, 8},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    int total = 0;
    const scene::Bitmap b = drawList(c, &total);
    int sum = 0;
    for (auto [n, amount] : c.bets) sum += amount;
    EXPECT_EQ(total, sum);
    int inside = 0;
    for (int p = 0; p < c.entries; ++p) {
      // Dark ink is enough here because no case has key numbers; those would be drawn in red and
      // fail this check.
      const int ink = countIf(b, region(views::betEntryBox(p)), testing::dark);
      EXPECT_GT(ink, 40) << "entry " << p;
      inside += countIf(b, region(views::betEntryBox(p)), visible);
    }
    // The ink inside the entry boxes must equal the ink on the whole bitmap, so any stray pixel
    // elsewhere breaks the equality. This works because the boxes do not overlap.
    EXPECT_EQ(countIf(b, testing::whole(b), visible), inside) << "ink outside the entries' boxes";
    EXPECT_EQ(countIf(b, region(views::betEntryBox(c.entries)), visible), 0);
  }
}

// Entry p sits in column p / 7 and row p % 7, with its left edge at 30 + 120 * column and its top
// at 10 + 35 * row. Entry 6 ends at 220 + 35 = 255; an eighth row would end at 290, past the
// 268-row bitmap.
TEST(BetList, BoxesAreColumnsOf120RowsOf35) {
  const RectF first = views::betEntryBox(0);
  EXPECT_EQ(first.left, 30);
  EXPECT_EQ(first.top, 10);
  EXPECT_EQ(first.right, 150);
  EXPECT_EQ(first.bottom, 45);
  const RectF seventh = views::betEntryBox(6);
  EXPECT_EQ(seventh.top, 10 + 6 * 35);
  const RectF eighth = views::betEntryBox(7);
  EXPECT_EQ(eighth.left, 150);
  EXPECT_EQ(eighth.top, 10);
  EXPECT_EQ(eighth.right, 270);
}

TEST(BetList, KeyNumbersAreRedWithAStar) {
  int total = 0;
  // Number 5 is a key without a bet and must add no entry. Number 17 comes first, so box 0 has no
  // red and box 1 holds 32 in red alone.
  const scene::Bitmap b = drawList({"key 32", {{17, 3}, {32, 1}}, {32, 5}, 2}, &total);
  EXPECT_EQ(countIf(b, region(views::betEntryBox(0)), testing::red), 0);
  EXPECT_GT(countIf(b, region(views::betEntryBox(1)), testing::red), 40);
  EXPECT_EQ(countIf(b, region(views::betEntryBox(1)), testing::dark), 0);
  EXPECT_EQ(views::betEntryText(32, 1, true), "*32 - 1");
  EXPECT_EQ(views::betEntryText(17, 3, false), "17 - 3");
}

// Positive amounts carry a plus sign and zero carries none. A win of zero prints L, and the plural
// s is dropped for one chip only. The last case shows that the end credit is printed as given and
// not worked out: -7 - 12 would be -19, yet the line reads "To: 0".
TEST(BetSummary, LinesSayWhereTheCreditGoes) {
  struct Case {
    views::BetSummary s;
    const char* from;
    const char* result;
    const char* chips;
    const char* to;
  };
  const std::vector<Case> cases = {
      {{.creditT = 5, .tekWinOverall = 36, .total = 1, .cre_finish = 40}, "From: +5", "W +36", "-1 chip", "To: +40"},
      {{.creditT = 0, .tekWinOverall = 0, .total = 2, .cre_finish = -2}, "From: 0", "L", "-2 chips", "To: -2"},
      {{.creditT = -7, .tekWinOverall = 0, .total = 12, .cre_finish = 0}, "From: -7", "L", "-12 chips", "To: 0"},
  };
  for (const Case& c : cases) {
    const auto lines = views::summaryLines(c.s);
    EXPECT_EQ(lines[0].text, "------------");
    EXPECT_EQ(lines[1].text, c.from);
    EXPECT_EQ(lines[2].text, c.result);
    EXPECT_EQ(lines[3].text, c.chips);
    EXPECT_EQ(lines[4].text, c.to);
    EXPECT_EQ(lines[0].fontSize, 26);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].fontSize, 22);
  }
}

TEST(BetSummary, OneChipIsWrittenShorterThanTwoChips) {
  // Returns the rightmost inked column of the chips line, rows 188 to 222, or 0 if that line is
  // blank.
  auto chipsLineInk = [](int total) {
    scene::Bitmap b(771, 268);
    Canvas canvas(b);
    canvas.beginScene();
    views::drawBetSummary(canvas, {.creditT = 0, .tekWinOverall = 0, .total = total, .cre_finish = 0});
    canvas.endScene();
    int right = 0;
    for (int x = 620; x < 771; ++x) {
      if (countIf(b, {x, 188, x + 1, 223}, visible) > 0) right = x;
    }
    EXPECT_GT(countIf(b, {620, 93, 771, 260}, testing::dark), 200);
    EXPECT_EQ(countIf(b, {0, 0, 620, 268}, visible), 0);  // all of it right of x 620
    return right;
  };
  // "-1 chip" and "-2 chips": the same up to the plural s, which reaches further right.
  EXPECT_GT(chipsLineInk(2), chipsLineInk(1) + 5);
}

using BetsView = testing::FormViews;

// drawBetsPanel returns true only when it has drawn a bet list, so the title page and the "no
// current bets" line both report false. An empty ar_Stat selects the title page.
TEST_F(BetsView, BeforeTheFirstSpinTheTitlePageIsDrawn) {
  EXPECT_FALSE(form.drawBetsPanel());
  const scene::Bitmap& b = tex("matPrognoz");
  for (const RectF& box : views::kTitleWordBoxes) EXPECT_GT(changed(b, form.clrBitmap, region(box)), 100);
  EXPECT_GT(changed(b, form.clrBitmap, region(views::kDownloadBox)), 300);
  EXPECT_GT(changed(b, form.clrBitmap, region(views::kDeveloperBox)), 300);
  EXPECT_EQ(changed(b, form.clrBitmap, {0, 0, 771, 40}), 0);
  EXPECT_EQ(changed(b, form.clrBitmap, {0, 240, 771, 268}), 0);
  // The memo emoji before the links comes out in colour.
  EXPECT_GT(countIf(b, {40, 160, 80, 240}, testing::colourful), 40);
}

TEST_F(BetsView, AfterASpinWithoutBetsOneLineSaysSo) {
  // One spin in ar_Stat is enough to leave the title page; with bet_nums_ar empty, the single line
  // takes its place.
  form.engine.ar_Stat = {5};
  form.engine.Bets_OVERALL.bet_nums_ar.clear();
  EXPECT_FALSE(form.drawBetsPanel());
  const scene::Bitmap& b = tex("matPrognoz");
  EXPECT_GT(changed(b, form.clrBitmap, region(views::kNoBetsBox)), 300);
  EXPECT_EQ(changed(b, form.clrBitmap, {0, 0, 771, 90}), 0);
  EXPECT_EQ(changed(b, form.clrBitmap, {0, 130, 771, 268}), 0);
}

TEST_F(BetsView, WithBetsTheListAndSummaryAreDrawnAfreshEachTime) {
  form.engine.ar_Stat = {5, 17};
  tBets_OVERALL& o = form.engine.Bets_OVERALL;
  // The numbers and their amounts are held in two separate members, which have to be filled in
  // step. Number 32 also goes into sosedi_red, which is what turns its entry red.
  o.bet_nums_ar = {17, 32};
  o.bet_money_ar = {};
  o.bet_money_ar[17] = 3;
  o.bet_money_ar[32] = 1;
  form.engine.sosedi_red = {32};
  // Taken by value before drawing, so that the later comparison shows the texture was marked as
  // changed.
  const std::uint64_t generation = rt.scene.texture("matPrognoz").generation;
  EXPECT_TRUE(form.drawBetsPanel());
  EXPECT_GT(rt.scene.texture("matPrognoz").generation, generation);
  // This has to be a copy. A reference would follow the second drawing, and the final comparison
  // would then test the bitmap against itself.
  const scene::Bitmap first = tex("matPrognoz");
  EXPECT_GT(changed(first, form.clrBitmap, region(views::betEntryBox(0))), 100);
  EXPECT_GT(countIf(first, region(views::betEntryBox(1)), testing::red), 40);
  EXPECT_EQ(changed(first, form.clrBitmap, region(views::betEntryBox(2))), 0);
  // Column two would start at x 150 and the summary starts at x 620, so the space between them
  // must still equal the background.
  EXPECT_EQ(changed(first, form.clrBitmap, {150, 0, 620, 268}), 0);  // one column only
  EXPECT_GT(changed(first, form.clrBitmap, {620, 93, 771, 260}), 300);
  // Drawn again from the clean copy: nothing piles up.
  EXPECT_TRUE(form.drawBetsPanel());
  EXPECT_EQ(tex("matPrognoz"), first);
}

TEST_F(BetsView, TheBetsTabShowsTheAdviceAfterSpins) {
  // Spins entered until the overall combination advises bets; the driver then opens the bets view.
  const int spins[] = {32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24};
  click("btnSpins");
  settle();
  bool advised = false;
  for (int n : spins) {
    // A spin may leave another view open, and the number buttons belong to menu 1, so that menu is
    // restored before each click.
    if (form.botMainMenu != 1) {
      click("btnSpins");
      settle();
    }
    click("pln" + std::to_string(n));
    settle();
    // Menu 2 is the bets view. It is read after settle(), and the loop stops there so that the
    // advice is still on the panel when the checks run.
    if (form.botMainMenu == 2) {
      advised = true;
      break;
    }
  }
  // Stops the test here if no spin led to advice; the checks below would otherwise look at a panel
  // without bets.
  ASSERT_TRUE(advised) << "no advice within the fixed spins";
  ASSERT_FALSE(form.engine.Bets_OVERALL.bet_nums_ar.empty());
  const scene::Bitmap& b = tex("matPrognoz");
  EXPECT_GT(changed(b, form.clrBitmap, region(views::betEntryBox(0))), 100);
  EXPECT_GT(changed(b, form.clrBitmap, {620, 93, 771, 260}), 300);
}

}  // namespace
}  // namespace korvex::render
