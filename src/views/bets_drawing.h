// The bets view's picture on its panel texture (771 × 268): the title page before the first spin,
// the "no current bets" line, or the list of advised numbers with the credit summary. Pure drawing
// on a canvas from plain values; the window object gathers the values and marks the texture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/records.h"
#include "render/canvas.h"

namespace korvex::views {

inline constexpr std::uint32_t kInkBlack = 0xFF000000;
inline constexpr std::uint32_t kInkRed = 0xFFFF0000;
inline constexpr float kPanelFontSize = 28;
inline constexpr float kBetListFontSize = 26;
inline constexpr float kSummaryFontSize = 22;

// The product family's name, one word a line on the title pages, and the two addresses below it.
inline constexpr std::string_view kFamilyWords[3] = {"KORVEX", "BANKROLL", "STUDIO"};
inline constexpr std::string_view kDownloadSite = "https://korvex.example";
inline constexpr std::string_view kDeveloperSite = "https://dev.korvex.example";

// Boxes in texture pixels.
inline constexpr render::RectF kTitleWordBoxes[3] = {{90, 40, 750, 80}, {90, 75, 750, 115}, {90, 110, 750, 150}};
inline constexpr render::RectF kDownloadBox = {40, 160, 750, 200};
inline constexpr render::RectF kDeveloperBox = {40, 200, 750, 240};
inline constexpr render::RectF kNoBetsBox = {50, 90, 750, 130};

// The title page shared by the bets and bankroll views, in the canvas's current fill and size.
void drawTitlePage(render::Canvas& canvas);

// Opens a drawing pass on a view's paper with the panels' ink: opaque black at font size 28.
inline void beginPanelPass(render::Canvas& canvas) {
  canvas.beginScene();
  canvas.setFill(kInkBlack);
  canvas.setFontSize(kPanelFontSize);
}

// " ⌛ No current bets - enter next spin... " followed by the overall's status mark.
std::string noBetsText(const std::string& ch_kill);

// Box of the p-th listed number (from 0): columns of seven, 120 pixels wide, rows 35 apart.
render::RectF betEntryBox(int position);
// "*" for a key number, the number, " - ", the amount.
std::string betEntryText(int number, int amount, bool key);

// The list of numbers with a positive amount, in ascending order, key numbers (those in
// `sosedi_red`) in red with a leading "*". Returns the total of the amounts. Sets the font size.
int drawBetList(render::Canvas& canvas, const MoneyArray& bet_money_ar, const IntList& sosedi_red);

struct BetSummary {
  int creditT = 0;        // overall credit before the spin just played was scored
  int tekWinOverall = 0;  // return of the spin just played, 0 when it lost
  int total = 0;          // chips of the coming bets
  int cre_finish = 0;     // overall credit once the coming bets are staked
};

// The five summary lines at the right: rule, From, W/L, chips, To.
struct SummaryLine {
  render::RectF box;
  float fontSize;
  std::string text;
};
std::array<SummaryLine, 5> summaryLines(const BetSummary& s);
void drawBetSummary(render::Canvas& canvas, const BetSummary& s);

}  // namespace korvex::views
