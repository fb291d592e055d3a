// A plain list of spin results as players write them down: numbers 0 to 36, one a line or
// separated by commas or blanks; "#" starts a comment. Read by `korvex --spins` and korvex-backtest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex::session {

// On bad input `spins` is empty, `error` names the line and the word, and `errorLine` is that line
// (1-based); otherwise `error` is empty.
struct SpinList {
  std::vector<int> spins;
  std::string error;
  int errorLine = 0;
};
SpinList parseSpinList(std::string_view text);

}  // namespace korvex::session
