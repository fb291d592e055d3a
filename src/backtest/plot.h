// The back-test's pictures, drawn with Cairo into PNG files: the credit over the spins of each
// session played, and for a Monte-Carlo run the histogram of final credits beside a fan chart of the
// credit over the spins. Each has a title and labelled axes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvex::backtest {

struct CreditLine {
  std::string name;
  std::vector<std::int64_t> credit;  // after each spin
};

// Horizontal reference lines as the bankroll view draws them: zero (green) and the stop-win target
// (lime, flag_StopWin × 1000).
struct ReferenceLines {
  int stopWinTarget = 2000;
};

// Throws std::runtime_error when the file cannot be written.
void plotCreditLines(const std::string& path, int width, int height, const std::string& title,
                     const std::vector<CreditLine>& lines, const ReferenceLines& refs);

void plotMonteCarlo(const std::string& path, int width, int height, const std::string& title,
                    const std::vector<std::int64_t>& finalCredits, const std::vector<std::int64_t>& checkpoints,
                    const std::vector<std::map<std::int64_t, std::int64_t>>& fan);

}  // namespace korvex::backtest
