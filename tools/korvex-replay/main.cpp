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
  auto text = [](const nlohmann::json& state) {
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  // With --final only the last command's state is built: each holds the whole history.
  std::optional<nlohmann::json> last;
  std::string line;
  while (std::getline(std::cin, line)) {
    auto result = session.run(line, /*withState=*/!finalOnly);
    if (!result) continue;
    if (finalOnly) {
      last = std::move(result);
    } else {
      std::cout << text(*result) << '\n';
    }
  }
  if (std::cin.bad()) {
    std::cerr << "korvex-replay: cannot read standard input\n";
    return 1;
  }
  if (last) {
    const bool failed = last->contains("error");
    std::cout << text(failed ? *last
                             : korvex::app::stateJson(session.form(), (*last)["cmd"].get<std::string>()))
              << '\n';
  }
  return 0;
}
