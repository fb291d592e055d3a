// korvex-replay: runs the program without a window or network from a script of user actions on
// standard input, one command per line, and prints the state after each as a JSON line.
//   korvex-replay [--final] < script
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "app/replay_session.h"

int main(int argc, char** argv) {
  bool finalOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--final") == 0) {
      finalOnly = true;
    } else {
      std::cerr << "usage: korvex-replay [--final] < script\n";
      return 2;
    }
  }
  korvex::app::ReplaySession session;
  std::optional<std::string> last;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto state = session.run(line);
    if (!state) continue;
    const std::string text = state->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (finalOnly) {
      last = text;
    } else {
      std::cout << text << '\n';
    }
  }
  if (std::cin.bad()) {
    std::cerr << "korvex-replay: cannot read standard input\n";
    return 1;
  }
  if (finalOnly && last) std::cout << *last << '\n';
  return 0;
}
