/*
 * Draws the betting pages as text: a title page, the list of placed bets and a summary. Small
 * functions that never touch the canvas work out the bet list's and summary's boxes and wording,
 * and the draw functions set fill and font size and paint. The title page sets neither, so it
 * appears in whatever the canvas currently holds.
 */
#include "views/bets_drawing.h"

#include <algorithm>

namespace korvex::views {

namespace {

// A credit with "+" before positive values.
std::string signedCredit(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

}  // namespace

void drawTitlePage(render::Canvas& canvas) {
  for (int i = 0; i < 3; ++i) canvas.fillText(kTitleWordBoxes[i], kFamilyWords[i]);
  canvas.fillText(kDownloadBox, "\xF0\x9F\x93\x9D Free download: " + std::string(kDownloadSite));  // "📝"
  canvas.fillText(kDeveloperBox, "\xF0\x9F\x93\x9D Program development: " + std::string(kDeveloperSite));
}

std::string noBetsText(const std::string& ch_kill) {
  return " \xE2\x8C\x9B No current bets - enter next spin... " + ch_kill;  // "⌛"
}

// Entries run down columns of seven: position 9 is column 1, row 2, which gives the box 150, 80,
// 270, 115.
render::RectF betEntryBox(int position) {
  const int c = position / 7;
  const int r = position - 7 * c;
  return {static_cast<float>(30 + 120 * c), static_cast<float>(10 + 35 * r), static_cast<float>(150 + 120 * c),
          static_cast<float>(45 + 35 * r)};
}

std::string betEntryText(int number, int amount, bool key) {
  return (key ? "*" : "") + std::to_string(number) + " - " + std::to_string(amount);
}

int drawBetList(render::Canvas& canvas, const MoneyArray& bet_money_ar, const IntList& sosedi_red) {
  canvas.setFontSize(kBetListFontSize);
  int total = 0;
  int position = 0;
  for (int n = 0; n < kNumbers; ++n) {
    const int amount = bet_money_ar[static_cast<std::size_t>(n)];
    // A number without a positive amount takes no position, so the list has no gaps, and it does
    // not count towards the total.
    if (amount <= 0) continue;
    const bool key = std::find(sosedi_red.begin(), sosedi_red.end(), n) != sosedi_red.end();
    canvas.setFill(key ? kInkRed : kInkBlack);
    canvas.fillText(betEntryBox(position), betEntryText(n, amount, key));
    total += amount;
    ++position;
  }
  // The last entry may have been red, so black is put back for whatever is drawn next.
  canvas.setFill(kInkBlack);
  return total;
}

// A start credit of 50, no win, a total of 1 and a finish of 49 read "From: +50", "L", "-1 chip"
// and "To: +49"; a zero credit carries no sign.
std::array<SummaryLine, 5> summaryLines(const BetSummary& s) {
  return {{
      {{620, 93, 870, 128}, kBetListFontSize, "------------"},
      {{620, 122, 870, 157}, kSummaryFontSize, "From: " + signedCredit(s.creditT)},
      {{620, 155, 870, 190}, kSummaryFontSize, s.tekWinOverall > 0 ? "W +" + std::to_string(s.tekWinOverall) : "L"},
      {{620, 188, 870, 223}, kSummaryFontSize, "-" + std::to_string(s.total) + (s.total == 1 ? " chip" : " chips")},
      {{620, 225, 870, 260}, kSummaryFontSize, "To: " + signedCredit(s.cre_finish)},
  }};
}

void drawBetSummary(render::Canvas& canvas, const BetSummary& s) {
  canvas.setFill(kInkBlack);
  for (const SummaryLine& line : summaryLines(s)) {
    // The size is set for each line because the dashed rule uses the bet list's size and the
    // others the summary's.
    canvas.setFontSize(line.fontSize);
    canvas.fillText(line.box, line.text);
  }
}

}  // namespace korvex::views
