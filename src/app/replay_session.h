// The headless session behind korvex-replay: the program as it starts (window created, dashboard
// shown, six atoms selected), report posting off, driven by one-line commands that each stand for
// the clicks a user would make, and the state after each command as one JSON object.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/tform1.h"
#include "scene/clock.h"
#include "scene/runtime.h"

namespace korvex::app {

class ReplaySession {
 public:
  // `journal` records the inputs the commands make; `resume` is the session's start (see FormOptions).
  explicit ReplaySession(std::optional<unsigned> seed = 0, std::shared_ptr<SessionJournal> journal = nullptr,
                         std::optional<SessionInputs> resume = std::nullopt);

  // Runs one command line. Blank lines and "#" comments give no output (nullopt); a malformed or
  // unknown command gives {"cmd", "error"} and changes nothing; otherwise the state afterwards, or
  // only {"cmd"} when `withState` is false (the state is long: it holds the whole history).
  std::optional<nlohmann::json> run(const std::string& line, bool withState = true);

  TForm1& form() { return *form_; }

 private:
  bool click(const std::string& object);
  void openView(int view, const char* tab);
  std::string execute(const std::string& verb, const std::string& argument, bool hasArgument);

  scene::VirtualClock clock_;
  scene::Runtime runtime_;
  std::unique_ptr<TForm1> form_;
};

// The state a command leaves: view, history, selections, switches, message, engine globals, the
// overall record and the ten atom records.
nlohmann::json stateJson(const TForm1& form, const std::string& cmd);

}  // namespace korvex::app
