// What a back-test plot shows, as plain data: the back-test (which links no drawing library) writes
// it as JSON, and korvex-backtest-plot reads it and draws the PNG with Cairo.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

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

struct PictureFile {
  std::string path;  // the PNG to write
  int width = 0, height = 0;
  std::string title;
};

// The credit over the spins of each history played.
struct CreditLinesPlot {
  PictureFile picture;
  std::vector<CreditLine> lines;
  ReferenceLines refs;
};

// A Monte-Carlo run: the histogram of final credits beside a fan chart of the credit over the spins
// (the credit's distribution at each checkpoint).
struct MonteCarloPlot {
  PictureFile picture;
  std::vector<std::int64_t> finalCredits;
  std::vector<std::int64_t> checkpoints;
  std::vector<std::map<std::int64_t, std::int64_t>> fan;  // per checkpoint: credit → sessions
};

using PlotRequest = std::variant<CreditLinesPlot, MonteCarloPlot>;

nlohmann::json toJson(const PlotRequest& request);
// Throws std::invalid_argument naming what is wrong (a picture of 1..16384 pixels a side, a fan row
// per checkpoint).
PlotRequest plotRequestFromJson(const nlohmann::json& j);

// Has korvex-backtest-plot draw the picture: the program beside the running one, or in
// ../libexec/korvex of an installed tree. Throws std::runtime_error with the reason when no
// picture was written.
void drawWithPlotter(const PlotRequest& request);

}  // namespace korvex::backtest
