// Calibration data without the window: the steps of each profile, the cell geometry from the ten
// corner points (square and leaning grids, halves rounded to even) and the panel's coordinate table.
#include <gtest/gtest.h>

#include "clicker/calibration.h"

namespace korvex::clicker {
namespace {

// The grid of the worked example: 120 px per block of four columns, 90 px high.
Plane8 squareGrid() {
  // The points run round the grid: 0 to 3 along the top from left to right, 4 and 5 down the right
  // side, 6 to 9 along the bottom from right to left. Block b therefore has its top corners at b
  // and b + 1 and its bottom corners at 9 - b and 8 - b.
  Plane8 p{};
  p[0] = {100, 100};
  p[1] = {220, 100};
  p[2] = {340, 100};
  p[3] = {460, 100};
  p[4] = {460, 130};  // captured, not used
  p[5] = {460, 160};
  p[6] = {460, 190};
  p[7] = {340, 190};
  p[8] = {220, 190};
  p[9] = {100, 190};
  return p;
}

// The same grid with its bottom edge moved 12 pixels left.
Plane8 leaningGrid() {
  // The top edge stays, so a cell's shift grows with its depth. The row centres lie at 1/6, 1/2
  // and 5/6 of the height and move left by 2, 6 and 10 pixels: number 3 goes from 115 to 113,
  // number 2 to 109 and number 1 to 105.
  Plane8 p = squareGrid();
  p[6] = {448, 190};
  p[7] = {328, 190};
  p[8] = {208, 190};
  p[9] = {88, 190};
  return p;
}

struct CellCase {
  const char* grid;
  int number;
  TAds at;
};

TEST(CellGeometry, WorkedGridsPlaceTheCentresTheTableShows) {
  const PlaneAds square = NumPlaneXY(squareGrid());
  const PlaneAds leaning = NumPlaneXY(leaningGrid());
  // In the square grid a column is 120 / 4 = 30 wide and a row 90 / 3 = 30 high. Number 1 sits
  // half a cell in from the bottom left corner, at (100 + 15, 190 - 15), and number 13 opens the
  // second block at 220 + 15 = 235.
  const CellCase cases[] = {
      {"square", 1, {115, 175}},  {"square", 3, {115, 115}},   {"square", 36, {445, 115}},
      {"square", 0, {85, 134}},   {"square", 2, {115, 145}},   {"square", 13, {235, 175}},
      {"square", 34, {445, 175}}, {"square", 25, {355, 175}},  {"leaning", 1, {105, 175}},
      {"leaning", 3, {113, 115}}, {"leaning", 36, {443, 115}}, {"leaning", 0, {79, 134}},
      {"leaning", 2, {109, 145}}, {"leaning", 34, {435, 175}},
  };
  for (const CellCase& c : cases) {
    // The string_view makes this a comparison of text; two const char* would compare addresses.
    const PlaneAds& ads = std::string_view(c.grid) == "square" ? square : leaning;
    EXPECT_EQ(ads[static_cast<std::size_t>(c.number)], c.at) << c.grid << " grid, number " << c.number;
  }
  EXPECT_EQ(square[37], (TAds{0, 0})) << "entry 37 is never computed";
}

TEST(CellGeometry, SquareGridRowsAndColumnsAreEvenlySpaced) {
  const PlaneAds ads = NumPlaneXY(squareGrid());
  for (int n = 1; n <= 36; ++n) {
    const int column = (n - 1) / 3;  // 0..11, left to right
    const int row = (n - 1) % 3;     // 0 the bottom row (1, 4, 7, ...)
    // The formula knows nothing of blocks, so it also checks the seams: number 12 ends block 0 at
    // x = 205 and number 13 starts block 1 at 235, the usual 30 further on.
    EXPECT_EQ(ads[static_cast<std::size_t>(n)], (TAds{115 + 30 * column, 175 - 30 * row})) << "number " << n;
  }
}

TEST(CellGeometry, VerticalLeanShiftsEachColumnDown) {
  // The right end of every edge 16 px lower: scosY = 2 in every block, one step per half column.
  Plane8 p = squareGrid();
  // Integer division gives shifts of 5, 10 and 16 for the three inner and outer edges. The bottom
  // points below get the same amounts, so each block edge keeps its height of 90.
  for (int k : {1, 2, 3}) p[static_cast<std::size_t>(k)].Y += 16 * k / 3;
  for (int k : {8, 7, 6}) p[static_cast<std::size_t>(k)].Y += 16 * (9 - k) / 3;
  // Block 0: TL (100,100), TR (220,105), BL (100,190), BR (220,195) → scosY = (5 + 5) / 16.
  const PlaneAds ads = NumPlaneXY(p);
  EXPECT_EQ(ads[1], (TAds{115, 176})) << "175 + 0.625 → 175.625";
  // Number 10 is the bottom cell of the fourth column, whose centre lies 3.5 columns, or seven
  // half columns, from the left edge.
  EXPECT_EQ(ads[10], (TAds{205, 179})) << "175 + 7 · 0.625 = 179.375";
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  // std::round would send 112.5 to 113 and 0.5 to 1. The halves are exact in binary, so these are
  // true ties, and 112.49 and 112.51 check both sides of one.
  const std::pair<double, int> cases[] = {{112.5, 112}, {113.5, 114}, {0.5, 0},    {1.5, 2},
                                          {-0.5, 0},    {-1.5, -2},   {-2.5, -2},  {112.49, 112},
                                          {112.51, 113}, {7.0, 7},    {-7.25, -7}, {-7.75, -8}};
  for (const auto& [v, want] : cases) EXPECT_EQ(roundHalfEven(v), want) << v;
}

TEST(CellGeometry, HalfPixelCentresRoundToEven) {
  // Block 0 of width 100: dx = 25, dx/2 = 12.5; number 1 at 100 + 12.5 → 112 (even), number 4 at
  // 137.5 → 138 (even).
  Plane8 p = squareGrid();
  // The top and bottom corners of the edge move together, which keeps the block upright and leaves
  // the width as the only change.
  p[1] = {200, 100};
  p[8] = {200, 190};
  const PlaneAds ads = NumPlaneXY(p);
  // The three ties together rule out other roundings: rounding halves up would give 113 here, and
  // truncation would give 137 and 87 below.
  EXPECT_EQ(ads[1].X, 112);
  EXPECT_EQ(ads[4].X, 138);
  EXPECT_EQ(ads[0].X, 88) << "100 - 12.5 = 87.5 → 88";
}

TEST(CalibrationSteps, EachProfileHasItsGroupsPicturesProgressAndSlots) {
  struct Want {
    int reg;
    int chips, controls;
    Scale2 chipPrompt, chipRez, controlPrompt;
    // The control buttons carry on where the chips end: picture 11 + chips, progress 9 + chips,
    // slot = chips. With five chips that is 16, 14 and 5.
    int firstControlPicture, firstControlProgress, firstControlSlot;
  };
  const Want wants[] = {
      {1, 5, 3, {0.1f, 0.2f}, {0.25f, 0.35f}, {0.3f, 0.2f}, 16, 14, 5},
      {2, 6, 2, {0.2f, 0.3f}, {0.2f, 0.3f}, {0.25f, 0.2f}, 17, 15, 6},
      {3, 6, 2, {0.2f, 0.3f}, {0.2f, 0.3f}, {0.25f, 0.2f}, 17, 15, 6},
      {4, 6, 2, {0.2f, 0.3f}, {0.2f, 0.3f}, {0.25f, 0.2f}, 17, 15, 6},
      {5, 6, 2, {0.2f, 0.3f}, {0.2f, 0.3f}, {0.25f, 0.2f}, 17, 15, 6},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.reg);
    const auto groups = calibrationGroups(w.reg);
    // The sizes are asserted before any indexing, so a missing group or step ends the test instead
    // of reading past the vector.
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups[0].steps.size(), 10u);
    for (int k = 0; k < 10; ++k) {
      const CalibrationStep& s = groups[0].steps[static_cast<std::size_t>(k)];
      EXPECT_EQ(s.picture, 1 + k);
      EXPECT_EQ(s.progress, k);
      EXPECT_EQ(s.target, StepTarget::Corner);
      EXPECT_EQ(s.slot, k);
    }
    EXPECT_EQ(groups[0].promptScale, (Scale2{0.25f, 0.35f}));
    ASSERT_EQ(groups[1].steps.size(), static_cast<std::size_t>(w.chips));
    EXPECT_EQ(groups[1].promptScale, w.chipPrompt);
    EXPECT_EQ(groups[1].rezScale, w.chipRez);
    for (int c = 0; c < w.chips; ++c) {
      const CalibrationStep& s = groups[1].steps[static_cast<std::size_t>(c)];
      EXPECT_EQ(s.picture, 11 + c);
      // The first chip step repeats progress 9 of the last corner, while the picture number moves
      // on from 10 to 11.
      EXPECT_EQ(s.progress, 9 + c);
      EXPECT_EQ(s.target, StepTarget::Button);
      EXPECT_EQ(s.slot, c);
    }
    ASSERT_EQ(groups[2].steps.size(), static_cast<std::size_t>(w.controls));
    EXPECT_EQ(groups[2].promptScale, w.controlPrompt);
    EXPECT_EQ(groups[2].rezScale, (Scale2{0.25f, 0.35f}));
    for (int c = 0; c < w.controls; ++c) {
      const CalibrationStep& s = groups[2].steps[static_cast<std::size_t>(c)];
      EXPECT_EQ(s.picture, w.firstControlPicture + c);
      EXPECT_EQ(s.progress, w.firstControlProgress + c);
      EXPECT_EQ(s.slot, w.firstControlSlot + c);
    }
    // Each profile has eight buttons in all, so they end on the same progress: 14 + 2 and 15 + 1
    // both give 16.
    EXPECT_EQ(groups[2].steps.back().progress, kLastStepProgress);
  }
  // Only profiles 1 to 5 have steps. Profile 0 throws here, whereas commandSlot answers it with
  // slot 0.
  EXPECT_THROW(calibrationGroups(0), std::out_of_range);
  EXPECT_THROW(calibrationGroups(6), std::out_of_range);
}

TEST(PromptPanel, InstructionsCarryTheProfilesChipLabel) {
  const auto first = promptTexts(1);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first[0], (PanelText{28, {20, 30, 300, 70}, "This Clicker for PC!"}));
  EXPECT_EQ(first[6], (PanelText{18, {20, 170, 300, 200}, "Chips ($0.10): 1-5-10-50-100"}));
  EXPECT_EQ(first[7].text, "Click required elements:");
  // The literal is split after \xAC because a hex escape takes in every hex digit that follows;
  // joined, the 0 of "0.10" would become part of it.
  EXPECT_EQ(promptTexts(3)[6].text, "Chips (\xE2\x82\xAC" "0.10): 2-5-10-50-250-1000");
  EXPECT_EQ(promptTexts(5)[6], (PanelText{16, {20, 170, 300, 200}, "Chips (\xE2\x82\xAC" "1): 2-3-5-25-100-500"}));
}

TEST(PromptPanel, CoordinateTableListsThirtyNineCellsWithEntry25TwiceAndEntry37Last) {
  PlaneAds ads{};
  // The offsets let each printed pair reveal its entry and show X and Y in order. The loop stops
  // before 37, which keeps its zeros.
  for (int n = 0; n < 37; ++n) ads[static_cast<std::size_t>(n)] = {1000 + n, 2000 + n};
  const auto table = coordinateTable(ads);
  ASSERT_EQ(table.size(), 39u);
  EXPECT_EQ(table[0], (PanelText{16, {20, 20, 120, 40}, "1000 : 2000"}));
  // The cells are listed row by row across three columns of 13: entries 0 to 12, 13 to 25 and 25
  // to 37. The first row is therefore 0, 13, 25 and the last 12, 25, 37.
  EXPECT_EQ(table[1].text, "1013 : 2013");
  EXPECT_EQ(table[1].box[0], 120);
  EXPECT_EQ(table[2].text, "1025 : 2025");
  EXPECT_EQ(table[2].box[0], 220);
  EXPECT_EQ(table[35].text, "1036 : 2036");
  EXPECT_EQ(table[36].text, "1012 : 2012");
  EXPECT_EQ(table[37].text, "1025 : 2025") << "entry 25 ends column 2";
  EXPECT_EQ(table[38].text, "0 : 0") << "entry 37, never computed";
  // The thirteenth row starts twelve steps of 20 below the first, at 260.
  EXPECT_EQ(table[38].box[1], 20 + 20 * 12);
}

}  // namespace
}  // namespace korvex::clicker
