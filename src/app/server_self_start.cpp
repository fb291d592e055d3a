/*
 * Decides whether a local statistics server has to be started, starts it, and words the reason
 * when none can be had. planSelfStart turns the facts into a plan without starting anything;
 * ServerSelfStart::begin stores that plan and carries it out. answers and noAnswerWithin read the
 * stored plan, so begin has to come first. Failures gather in one string, which the caller can
 * hand to unansweredServerMessage.
 */
#include "app/server_self_start.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/xdg.h"

namespace korvex::app {

namespace {

// A loopback connection is accepted or refused at once; the bound only keeps a stuck probe from
// holding up the window's frames.
constexpr std::chrono::milliseconds kProbeWait{50};

// The size test comes first because std::equal reads as many characters of `s` as the prefix has.
// The casts matter too: std::tolower is undefined for negative char values.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string shown(const std::filesystem::path& p) {
  return p.string();
}

std::string listOf(const std::vector<std::filesystem::path>& paths) {
  std::string out;
  for (const auto& p : paths) out += (out.empty() ? "" : ", ") + shown(p);
  return out;
}

class RealMachine final : public SelfStartMachine {
 public:
  bool answers(int port) override { return platform::loopbackAnswers(port, kProbeWait); }
  bool isProgram(const std::filesystem::path& path) override {
    std::error_code ec;
    // Links are followed, so a link to a program counts. A path that is missing or cannot be read
    // gives false, and the search moves on to the next candidate.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
#ifdef _WIN32
    return true;  // the name ends in .exe; Windows keeps no execute bits
#else
    const auto perms = std::filesystem::status(path, ec).permissions();
    using std::filesystem::perms;
    // Any one execute bit is enough: mode 0755 passes, 0644 does not.
    return !ec && (perms & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
#endif
  }
  platform::DetachedStart start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const std::filesystem::path& log) override {
    std::error_code ec;
    // A folder that already exists is no error here. The folder has to be there before the start,
    // which is given the log's path.
    std::filesystem::create_directories(log.parent_path(), ec);
    if (ec) return {false, 0, "cannot create the folder " + shown(log.parent_path()) + ": " + ec.message()};
    return platform::startDetached(program, args, log);
  }
};

}  // namespace

std::optional<int> selfServedPort(std::string_view address) {
  if (!startsWithNoCase(address, "http://")) return std::nullopt;
  std::string_view rest = address.substr(7);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, colon);
  const std::string_view port = rest.substr(colon + 1);
  // The length test turns the prefix test into a whole match, so "localhost.example" is refused.
  if (host != "127.0.0.1" && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars reports an empty or too large number through `ec`, and stops early at a character
  // that is no digit; `end` shows the latter. Port 0 is refused, which lets SelfStartPlan use 0
  // for "no port".
  if (ec != std::errc() || end != port.data() + port.size() || port.empty() || value < 1 || value > 65535) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::filesystem::path> statdCandidates(const std::filesystem::path& self,
                                                   const std::filesystem::path& packageBinDir,
                                                   std::string_view exeSuffix) {
  const std::string name = "korvex-statd" + std::string(exeSuffix);
  std::vector<std::filesystem::path> out;
  auto add = [&out](std::filesystem::path p) {
    // Normalised before the comparison so that "/usr/bin/../bin" and "/usr/bin" give one entry.
    // This works on the text alone and does not look at the disk.
    p = p.lexically_normal();
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  };
  if (!self.empty()) {
    const std::filesystem::path dir = self.parent_path();
    add(dir / name);
    // For /b/src/app/korvex this adds /b/tools/korvex-statd/korvex-statd, the build tree's copy.
    if (dir.filename() == "app" && dir.parent_path().filename() == "src") {
      add(dir.parent_path().parent_path() / "tools" / "korvex-statd" / name);
    }
  }
  if (!packageBinDir.empty()) add(packageBinDir / name);
  return out;
}

// The order of checks decides which reason is reported: a server that answers makes the program
// search needless, and a missing program is named before a missing log folder. The port is filled
// in before the probe, so it is 0 only for leaveAlone.
SelfStartPlan planSelfStart(const SelfStartFacts& facts, SelfStartMachine& machine) {
  SelfStartPlan plan;
  const std::optional<int> port = selfServedPort(facts.address);
  if (facts.addressFromUser || !port) return plan;
  plan.port = *port;
  if (machine.answers(*port)) {
    plan.step = SelfStartStep::answering;
    return plan;
  }
  const auto found =
      std::find_if(facts.programs.begin(), facts.programs.end(),
                   [&machine](const std::filesystem::path& p) { return machine.isProgram(p); });
  if (found == facts.programs.end()) {
    plan.step = SelfStartStep::noProgram;
    return plan;
  }
  if (facts.stateDir.empty()) {
    plan.step = SelfStartStep::noStateDir;
    return plan;
  }
  plan.step = SelfStartStep::start;
  plan.program = *found;
  plan.log = facts.stateDir / "korvex-statd.log";
  plan.args = {"--port", std::to_string(*port)};
  return plan;
}

// Empty parts are left out together with their punctuation. With both given, the text reads "no
// statistics server answered at A (E); F; the views stay shut until a server answers".
std::string unansweredServerMessage(std::string_view address, std::string_view error,
                                    std::string_view selfStartFailure) {
  std::string out = "no statistics server answered at " + std::string(address);
  if (!error.empty()) out += " (" + std::string(error) + ")";
  if (!selfStartFailure.empty()) out += "; " + std::string(selfStartFailure);
  out += "; the views stay shut until a server answers";
  return out;
}

ServerSelfStart::ServerSelfStart(SelfStartFacts facts, std::shared_ptr<SelfStartMachine> machine)
    : facts_(std::move(facts)), machine_(std::move(machine)) {}

// `note` is written only when the result is true. When no program or log folder is found, or the
// start fails, the reason goes to failure_; leaveAlone and answering are no failures and leave it
// alone.
bool ServerSelfStart::begin(std::string& note) {
  plan_ = planSelfStart(facts_, *machine_);
  switch (plan_.step) {
    case SelfStartStep::leaveAlone:
    case SelfStartStep::answering:
      return false;
    case SelfStartStep::noProgram:
      failure_ = "korvex-statd was not found (looked for " + listOf(facts_.programs) + ")";
      return false;
    case SelfStartStep::noStateDir:
      failure_ = "korvex-statd was not started: there is no folder for its log (neither " +
                 platform::stateVariablesShown() + " is set)";
      return false;
    case SelfStartStep::start:
      break;
  }
  const platform::DetachedStart started = machine_->start(plan_.program, plan_.args, plan_.log);
  if (!started.ok) {
    failure_ = "korvex-statd was not started: " + shown(plan_.program) + ": " + started.error;
    return false;
  }
  note = "started " + shown(plan_.program) + " on port " + std::to_string(plan_.port) + " (pid " +
         std::to_string(started.pid) + ", log " + shown(plan_.log) + ")";
  return true;
}

bool ServerSelfStart::answers() {
  // The port is 0 before begin and for an address left alone, so no probe is made then.
  return plan_.port > 0 && machine_->answers(plan_.port);
}

void ServerSelfStart::noAnswerWithin(std::chrono::milliseconds waited) {
  // Names the plan's program and log, which are filled in only when the step was `start`.
  failure_ = "the korvex-statd started from " + shown(plan_.program) + " did not answer within " +
             std::to_string(waited.count()) + " ms; see " + shown(plan_.log);
}

std::shared_ptr<SelfStartMachine> makeSelfStartMachine() {
  return std::make_shared<RealMachine>();
}

}  // namespace korvex::app
