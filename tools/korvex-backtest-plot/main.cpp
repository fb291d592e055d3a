// korvex-backtest-plot: draws one of korvex-backtest's plots from the JSON request it writes. It is
// korvex-backtest's helper, so that the back-test itself links no drawing library.
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "backtest/plot.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::cerr << "usage: korvex-backtest-plot REQUEST.json\n"
                 "Draws the PNG a korvex-backtest plot request describes; korvex-backtest --plot runs it.\n";
    return argc == 2 ? 0 : 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::cerr << "korvex-backtest-plot: cannot read " << argv[1] << "\n";
      return 1;
    }
    korvex::backtest::drawPlot(korvex::backtest::plotRequestFromJson(nlohmann::json::parse(in)));
  } catch (const std::exception& e) {
    std::cerr << "korvex-backtest-plot: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
