// korvex starts its own statistics server when the player has not named one and nothing answers at
// the built-in loopback address: the korvex-statd installed with it (beside korvex, in the build
// tree, or in the package's folder), detached so it outlives korvex, its log in the user's state
// folder. The decision is pure over a small view of the machine (SelfStartMachine), which tests
// fake; the real one is makeSelfStartMachine (platform/detached_process.h underneath).
// Starting twice is harmless: korvex-statd refuses a port another process listens on and ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/detached_process.h"

namespace korvex::app {

// The loopback port of an address korvex serves itself: "http://127.0.0.1:PORT" or
// "http://localhost:PORT" (the port given, no path); nullopt for any other address.
std::optional<int> selfServedPort(std::string_view address);

// Where a korvex-statd installed with the korvex at `self` may be, in the order they are tried:
// beside it (the Debian package's /usr/bin, `cmake --install`, the Windows zip), the build tree's
// tools/korvex-statd/ (korvex at src/app/), then `packageBinDir` (the folder the Debian package
// installs to; empty: none). `exeSuffix` is ".exe" on Windows.
std::vector<std::filesystem::path> statdCandidates(const std::filesystem::path& self,
                                                   const std::filesystem::path& packageBinDir,
                                                   std::string_view exeSuffix);

// The machine as the self-start sees it.
class SelfStartMachine {
 public:
  virtual ~SelfStartMachine() = default;
  // Whether a server accepts connections on 127.0.0.1:port now.
  virtual bool answers(int port) = 0;
  // Whether `path` is a program that can be started.
  virtual bool isProgram(const std::filesystem::path& path) = 0;
  // Starts `program` detached, its output appended to `log` (whose folder it creates).
  virtual platform::DetachedStart start(const std::filesystem::path& program,
                                        const std::vector<std::string>& args,
                                        const std::filesystem::path& log) = 0;
};

std::shared_ptr<SelfStartMachine> makeSelfStartMachine();

// What korvex knows about its server before the first report.
struct SelfStartFacts {
  std::string address;                          // where reports go
  bool addressFromUser = false;                 // --server or KORVEX_SERVER named it
  std::vector<std::filesystem::path> programs;  // statdCandidates()
  std::filesystem::path stateDir;               // platform::stateDir(); empty when unknown
};

enum class SelfStartStep {
  leaveAlone,  // the player named the server, or it is not a loopback address of ours
  answering,   // a server answers there already
  start,       // start `program`
  noProgram,   // nothing answers and no korvex-statd was found
  noStateDir,  // nothing answers and there is no folder for the server's log
};

struct SelfStartPlan {
  SelfStartStep step = SelfStartStep::leaveAlone;
  int port = 0;
  std::filesystem::path program;  // when step is start
  std::filesystem::path log;      // when step is start: stateDir/korvex-statd.log
  std::vector<std::string> args;  // when step is start
};

// Decides; asks the machine only whether a server answers and which candidate is a program.
SelfStartPlan planSelfStart(const SelfStartFacts& facts, SelfStartMachine& machine);

// The message korvex prints when no server answered the report at `address` (`error`: the last
// attempt's), with why the self-start did not give one (`selfStartFailure`; empty: none tried).
std::string unansweredServerMessage(std::string_view address, std::string_view error,
                                    std::string_view selfStartFailure);

// Runs the plan for the first report: starts the server when it should, then tells whether it
// answers. How long the report waits for it is the form's (TForm1::bot_server).
class ServerSelfStart {
 public:
  ServerSelfStart(SelfStartFacts facts, std::shared_ptr<SelfStartMachine> machine);

  // Called by the first report before its first attempt, once. True when a server was started
  // and the report should wait for answers(); notes the start on `note` (standard error in
  // korvex).
  bool begin(std::string& note);
  // Called while the report waits: whether the started server answers now.
  bool answers();
  // Called when the wait ended without an answer.
  void noAnswerWithin(std::chrono::milliseconds waited);
  // Why no server could be had, for unansweredServerMessage; empty when nothing failed.
  const std::string& failure() const { return failure_; }
  const SelfStartPlan& plan() const { return plan_; }

 private:
  SelfStartFacts facts_;
  std::shared_ptr<SelfStartMachine> machine_;
  SelfStartPlan plan_;
  std::string failure_;
};

}  // namespace korvex::app
