// The back-test's pictures, drawn with Cairo into PNG files (by korvex-backtest-plot): the credit
// over the spins of each session played, and for a Monte-Carlo run the histogram of final credits
// beside a fan chart of the credit over the spins. Each has a title and labelled axes.
#pragma once

#include "backtest/plot_request.h"

namespace korvex::backtest {

// Throws std::runtime_error when the file cannot be written.
void plotCreditLines(const std::string& path, int width, int height, const std::string& title,
                     const std::vector<CreditLine>& lines, const ReferenceLines& refs);

void plotMonteCarlo(const std::string& path, int width, int height, const std::string& title,
                    const std::vector<std::int64_t>& finalCredits, const std::vector<std::int64_t>& checkpoints,
                    const std::vector<std::map<std::int64_t, std::int64_t>>& fan);

// Draws a request's picture.
void drawPlot(const PlotRequest& request);

}  // namespace korvex::backtest
