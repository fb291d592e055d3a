// korvex-replay: runs the program without a window or network from a script of user actions on
// standard input, one command per line, and prints the state after each as a JSON line.
// `korvex-replay --help` lists the commands and options.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/replay_session.h"
#include "app/session_journal.h"
#include "app/session_resume.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/path_text.h"
#include "platform/xdg.h"

namespace {
std::string dumped(const nlohmann::json& state) {
  return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

int main(int argc, char** argv) {
  using namespace korvex::app;
  // Its output is compared byte for byte across systems: no CR before LF on Windows.
  korvex::platform::useBinaryStandardStreams();
  const auto parsed = parseReplayCommandLine(korvex::platform::programArguments(argc, argv));
  if (!parsed.ok()) {
    std::cerr << "korvex-replay: " << parsed.error << "\n" << replayUsage();
    return 2;
  }
  const ReplayOptions& options = parsed.options;
  if (options.help) {
    std::cout << replayHelp();
    return 0;
  }
  if (options.version) {
    std::cout << "korvex-replay " << versionText() << "\n";
    return 0;
  }

  const std::filesystem::path stateDir = korvex::platform::stateDir();
  const std::string sessions =
      stateDir.empty() ? std::string() : korvex::platform::textOfPath(stateDir / "sessions");
  std::optional<SessionInputs> resume;
  std::shared_ptr<SessionJournal> journal;
  std::string resumed;
  if (options.resume) {
    resumed = options.resumeFile.empty() && !sessions.empty() ? newestJournal(sessions) : options.resumeFile;
    if (resumed.empty()) {
      std::cerr << "korvex-replay: there is no session to resume\n";
      return 1;
    }
    ResumePlan plan = planResumeFromJournal(resumed);
    if (!plan.inputs) {
      std::cerr << "korvex-replay: " << plan.error << "\n";
      return 1;
    }
    if (!plan.warning.empty()) std::cerr << "korvex-replay: warning: " << plan.warning << "\n";
    resume = std::move(plan.inputs);
    if (options.journal) {
      try {
        journal = FileJournal::append(resumed, plan.cutLine);
      } catch (const std::exception& e) {
        std::cerr << "korvex-replay: " << e.what() << "\n";
        return 1;
      }
    }
  } else if (options.journal) {
    journal = std::make_shared<FileJournal>(sessions, std::chrono::system_clock::now());
  }

  ReplaySession session(0, journal, std::move(resume));
  // With --final only the last command's state is built: each holds the whole history.
  std::optional<nlohmann::json> last;
  if (options.resume) {
    last = stateJson(session.form(), "resume " + resumed);
    if (!options.finalOnly) std::cout << dumped(*last) << '\n' << std::flush;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    auto state = session.run(line, /*withState=*/!options.finalOnly);
    if (!state) continue;
    if (options.finalOnly) {
      last = std::move(state);
    } else {
      std::cout << dumped(*state) << '\n' << std::flush;
    }
  }
  if (std::cin.bad()) {
    std::cerr << "korvex-replay: cannot read standard input\n";
    return 1;
  }
  if (options.finalOnly && last) {
    // A state that only names its command stands for the state the session is in now.
    const bool whole = last->contains("error") || last->size() > 1;
    std::cout << dumped(whole ? *last : stateJson(session.form(), (*last)["cmd"].get<std::string>())) << '\n';
  }
  return 0;
}
