/*
 * Supplies the data and arithmetic of a calibration. A profile, looked up by its number,
 * determines the sequence of corner, chip and control steps and one line of the prompt; the points
 * captured in the corner steps are what NumPlaneXY turns into a click position per number, which
 * coordinateTable lays out as text. The only thing kept between calls is the constant profile
 * table, so the functions can be called in any order.
 */
#include "clicker/calibration.h"

#include <cmath>
#include <stdexcept>

namespace korvex::clicker {

namespace {

// Built on the first call and kept until the program ends, so references from casinoProfile stay
// valid. Rows must stand in the order of their number, since the lookup goes by position and does
// not compare the reg field.
const std::array<CasinoProfile, kProfileCount>& profiles() {
  // The euro sign's bytes stand in a literal of their own because a hex escape would take a
  // following digit such as 0 as part of itself.
  static const std::array<CasinoProfile, kProfileCount> table = {{
      {1, "ItemProfit", "Chips ($0.10): 1-5-10-50-100", 18, {1, 5, 10, 50, 100}, {"repeat", "clear", "spin"}},
      {2, "ItemAutoRoulette", "Chips (\xE2\x82\xAC" "0.10): 1-5-10-50-250-1000", 18, {1, 5, 10, 50, 250, 1000},
       {"repeat", "clear"}},
      {3, "ItemLightning", "Chips (\xE2\x82\xAC" "0.10): 2-5-10-50-250-1000", 18, {2, 5, 10, 50, 250, 1000},
       {"repeat", "clear"}},
      {4, "ItemImmersive", "Chips (\xE2\x82\xAC" "1): 1-3-5-25-100-500", 18, {1, 3, 5, 25, 100, 500},
       {"repeat", "clear"}},
      {5, "ItemVIP", "Chips (\xE2\x82\xAC" "1): 2-3-5-25-100-500", 16, {2, 3, 5, 25, 100, 500}, {"repeat", "clear"}},
  }};
  return table;
}

constexpr Scale2 kStandard{0.25f, 0.35f};

}  // namespace

const CasinoProfile& casinoProfile(int reg) {
  if (reg < 1 || reg > kProfileCount) throw std::out_of_range("no casino profile " + std::to_string(reg));
  return profiles()[static_cast<std::size_t>(reg - 1)];
}

std::vector<StepGroup> calibrationGroups(int reg) {
  const CasinoProfile& profile = casinoProfile(reg);
  const bool first = reg == 1;
  const int chipCount = static_cast<int>(profile.chips.size());

  StepGroup corners{StepGroupKind::Corners, kStandard, kStandard, {}};
  for (int k = 0; k < 10; ++k) corners.steps.push_back({1 + k, k, StepTarget::Corner, k});

  StepGroup chips{StepGroupKind::Chips, first ? Scale2{0.1f, 0.2f} : Scale2{0.2f, 0.3f},
                  first ? kStandard : Scale2{0.2f, 0.3f}, {}};
  // Progress starts at 9, the last corner's value, so that eight buttons end at 16: five chips
  // take 9 to 13 and three controls 14 to 16, or six chips 9 to 14 and two controls 15 and 16. A
  // profile with another number of buttons would break this run.
  for (int c = 0; c < chipCount; ++c) chips.steps.push_back({11 + c, 9 + c, StepTarget::Button, c});

  // The controls follow the chips in pictures and slots; their progress values end at 16.
  StepGroup controls{StepGroupKind::Controls, first ? Scale2{0.3f, 0.2f} : Scale2{0.25f, 0.2f}, kStandard, {}};
  const int controlCount = static_cast<int>(profile.controls.size());
  for (int c = 0; c < controlCount; ++c) {
    // Controls take the slots right after the chips; commandSlot in mouse_driver.cpp relies on the
    // same order.
    controls.steps.push_back({11 + chipCount + c, kLastStepProgress - controlCount + 1 + c, StepTarget::Button,
                              chipCount + c});
  }
  return {corners, chips, controls};
}

// Because floor goes down for negative values too, frac stays in 0..1: -2.5 gives lower -3 and
// frac 0.5, and as -3 is odd the result is -2.
int roundHalfEven(double v) {
  const double lower = std::floor(v);
  const double frac = v - lower;
  double r = lower;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(lower, 2.0) != 0.0)) r = lower + 1;
  return static_cast<int>(r);
}

// Treats the number field as three blocks of four columns by three rows. Points 0 to 3 run along
// the top edge, and 9 down to 6 lie below them; 4 and 5 are not read.
PlaneAds NumPlaneXY(const Plane8& p) {
  PlaneAds ads{};
  double dx0 = 0, dy0 = 0;
  for (int b = 0; b < 3; ++b) {
    const TAds& tl = p[static_cast<std::size_t>(b)];
    const TAds& tr = p[static_cast<std::size_t>(b + 1)];
    const TAds& bl = p[static_cast<std::size_t>(9 - b)];
    const TAds& br = p[static_cast<std::size_t>(8 - b)];
    const double dx = (tr.X - tl.X) / 4.0;
    const double dy = (bl.Y - tl.Y) / 3.0;
    // The leaning right edge of the last block lies beside zero's column, so it counts alone.
    const double scosX = b < 2 ? ((tl.X - bl.X) + (tr.X - br.X)) / 12.0 : (tr.X - br.X) / 6.0;
    // The drop along the top and bottom edges is averaged and divided into eighths, one for each
    // half column.
    const double scosY = ((tr.Y - tl.Y) + (br.Y - bl.Y)) / 16.0;
    if (b == 0) {
      dx0 = dx;
      dy0 = dy;
    }
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) {
        // j = 0 is the bottom row, so numbers rise upwards. With corners (100,100), (180,100),
        // (100,160) and (180,160) for block 0, dx and dy are 20, cell 1 lies at (110,150) and cell
        // 3 at (110,110).
        const int n = 12 * b + 3 * i + j + 1;
        // Row centres lie 5, 3 and 1 sixths of the height below the top edge, hence the factor 5 -
        // 2j on the lean per sixth.
        const double x = tl.X + dx * i + dx / 2 - scosX * (5 - 2 * j);
        const double y = tl.Y + dy * (2 - j) + dy / 2 + scosY * (2 * i + 1);
        ads[static_cast<std::size_t>(n)] = {roundHalfEven(x), roundHalfEven(y)};
      }
    }
  }
  const TAds& p0 = p[0];
  const TAds& p9 = p[9];
  // Zero lies half a column left of the first block, with the lean taken at mid-height, and one
  // row plus 4 pixels below point 0. The example above gives (90,124).
  ads[0] = {roundHalfEven(p0.X - dx0 / 2 - 3 * ((p0.X - p9.X) / 6.0)), roundHalfEven(p0.Y + dy0) + 4};
  return ads;
}

std::vector<PanelText> promptTexts(int reg) {
  const CasinoProfile& profile = casinoProfile(reg);
  return {
      {28, {20, 30, 300, 70}, "This Clicker for PC!"},
      {14, {20, 70, 300, 90}, "Fast customization in process. Place the KX"},
      {14, {20, 90, 300, 110}, "so that all elements of the roulette are free. "},
      {14, {20, 110, 300, 130}, "Usually make several bets before starting."},
      {14, {20, 130, 300, 150}, "Anytime you can click the logo KX for"},
      {14, {20, 150, 300, 170}, "restart this process or turn-off clicker."},
      {profile.chipLabelFontSize, {20, 170, 300, 200}, std::string(profile.chipLabel)},
      {24, {20, 210, 300, 350}, "Click required elements:"},
  };
}

std::vector<PanelText> resultBoxTexts(int corner) {
  return {
      {24, {20, 30, 300, 65}, "Read results"},
      {14, {20, 70, 300, 90}, "Show where the client shows the newest"},
      {14, {20, 90, 300, 110}, "result: its big number, or the first cell"},
      {14, {20, 110, 300, 130}, "of its history strip. Click its"},
      {20, {20, 140, 300, 170}, corner == 0 ? "TOP-LEFT corner" : "BOTTOM-RIGHT corner"},
  };
}

std::vector<PanelText> coordinateTable(const PlaneAds& ads) {
  std::vector<PanelText> out;
  // The last column runs from 25 to 37, which just stays inside the 38 entries.
  constexpr int kFirstEntry[3] = {0, 13, 25};
  constexpr float kLeft[3] = {20, 120, 220};
  for (int r = 0; r < 13; ++r) {
    const float top = 20.0f + 20.0f * static_cast<float>(r);
    for (int c = 0; c < 3; ++c) {
      const TAds& a = ads[static_cast<std::size_t>(kFirstEntry[c] + r)];
      out.push_back({16, {kLeft[c], top, kLeft[c] + 100, top + 20}, std::to_string(a.X) + " : " + std::to_string(a.Y)});
    }
  }
  return out;
}

}  // namespace korvex::clicker
