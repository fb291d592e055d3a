#include "app/session_resume.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/replay_session.h"
#include "platform/path_text.h"

namespace korvex::app {

namespace {
bool readFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(platform::pathFromText(path), std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  text = all.str();
  return true;
}

constexpr std::size_t kProgressEvery = 50;
}  // namespace

ResumePlan replayCommands(std::vector<std::string> commands, const std::string& source,
                          const std::vector<int>& lineNumbers, const ReplayProgress& progress) {
  ResumePlan plan;
  ReplaySession session;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const auto state = session.run(commands[i]);
    if (state && state->contains("error")) {
      const int line = i < lineNumbers.size() ? lineNumbers[i] : static_cast<int>(i) + 1;
      plan.error = source + ":" + std::to_string(line) + ": " + (*state)["error"].get<std::string>() +
                   " (\"" + commands[i] + "\"); nothing was changed";
      return plan;
    }
    if (progress && (i + 1) % kProgressEvery == 0) progress(i + 1, commands.size());
  }
  if (progress && !commands.empty()) progress(commands.size(), commands.size());
  plan.inputs = session.form().inputs();
  plan.commands = std::move(commands);
  return plan;
}

ResumePlan planResumeFromJournal(const std::string& path, const ReplayProgress& progress) {
  std::string text;
  std::string error;
  if (!readFile(path, text, error)) return ResumePlan{.error = error};
  JournalText journal = splitJournal(text);
  std::vector<int> numbers(journal.lines.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i) + 1;
  ResumePlan plan = replayCommands(std::move(journal.lines), path, numbers, progress);
  if (journal.cutLine) {
    plan.cutLine = *journal.cutLine;
    plan.warning = path + ":" + std::to_string(numbers.size() + 1) + ": the last line was cut short (\"" +
                   plan.cutLine + "\") and is left out";
  }
  return plan;
}

ResumePlan planSessionFromSpins(const std::string& path, const ReplayProgress& progress) {
  std::string text;
  std::string error;
  if (!readFile(path, text, error)) return ResumePlan{.error = error};
  const SpinList list = parseSpinList(text);
  if (!list.error.empty()) return ResumePlan{.error = path + ": " + list.error + "; no session was started"};
  if (list.spins.empty()) return ResumePlan{.error = path + ": no spin results in the file"};
  std::vector<std::string> commands;
  commands.reserve(list.spins.size());
  for (int n : list.spins) commands.push_back("spin " + std::to_string(n));
  return replayCommands(std::move(commands), path, {}, progress);
}

}  // namespace korvex::app
