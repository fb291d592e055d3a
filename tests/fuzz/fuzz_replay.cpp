// Fuzz target: korvex-replay's command parser and session driver. The bytes are a script, one
// command a line, run on a fresh headless session; every command must give either nothing (blank
// or comment) or one JSON object naming the command, and the history must stay 0..36 with one
// selection row per spin.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/replay_session.h"

namespace {

void check(bool ok, const char* what, const std::string& line) {
  if (!ok) {
    std::fprintf(stderr, "replay fuzz: %s (line \"%s\")\n", what, line.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  korvex::app::ReplaySession session;
  std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  int lines = 0;
  while (std::getline(script, line) && ++lines <= 64) {
    const auto state = session.run(line);
    if (!state) continue;
    check(state->is_object() && state->contains("cmd"), "the state is not an object naming its command", line);
    const std::string text = state->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    check(!text.empty() && text.find('\n') == std::string::npos, "the state is not one line", line);
    const auto& en = session.form().engine;
    for (int s : en.ar_Stat) check(s >= 0 && s <= 36, "a spin outside 0..36 in the history", line);
    check(en.fl_Enter_num || en.ar_AtomsBestComb.size() == en.ar_Stat.size(), "selection rows and spins differ",
          line);
  }
  return 0;
}
