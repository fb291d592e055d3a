/*
 * Reads a journal or a spin list whole, runs its commands one by one through a fresh headless
 * ReplaySession, and hands back the inputs that session's form ends with. Both planners turn the
 * text into commands and pass them to replayCommands, which stops at the first refusal. Failures
 * come back as text in the plan, whose inputs then stay absent.
 */
#include "app/session_resume.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/replay_session.h"
#include "platform/path_text.h"
#include "session/quoted_text.h"

namespace korvex::app {

namespace {
bool readFile(const std::string& path, std::string& text, std::string& error) {
  const std::filesystem::path file = platform::pathFromText(path);
  // The error_code overload keeps is_directory from throwing. A path that cannot be examined
  // counts as no folder here and is left for the open below to report.
  std::error_code notAFolder;
  if (std::filesystem::is_directory(file, notAFolder)) {
    error = "cannot open " + path + ": it is a folder";
    return false;
  }
  // Cleared so that a value left by an earlier call is not given as the cause. A stream need not
  // set errno, hence the fallback text.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int why = errno;
    error = "cannot open " + path + ": " + (why != 0 ? std::strerror(why) : "it cannot be read");
    return false;
  }
  std::ostringstream all;
  // An empty file sets failbit on `all`, not on `in`, so it still counts as read and gives an
  // empty text.
  all << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  text = all.str();
  return true;
}

constexpr std::size_t kProgressEvery = 50;

// "a\nb" holds one newline and an unfinished line, so it counts 2; "a\n" counts 1 and an empty
// text 0.
std::size_t linesOf(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}
}  // namespace

ResumePlan replayCommands(std::vector<std::string> commands, const std::string& source,
                          const std::vector<int>& lineNumbers, const ReplayProgress& progress) {
  ResumePlan plan;
  ReplaySession session;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const auto state = session.run(commands[i]);
    // A command that gives back no state counts as accepted; only an "error" entry is a refusal.
    if (state && state->contains("error")) {
      const int line = i < lineNumbers.size() ? lineNumbers[i] : static_cast<int>(i) + 1;
      plan.error = source + ":" + std::to_string(line) + ": " +
                   session::printableText((*state)["error"].get<std::string>()) + " (" +
                   session::quotedText(commands[i]) + "); nothing was changed";
      return plan;
    }
    // The last command is left to the call after the loop, so 100 commands report 50 and then 100
    // once.
    if (progress && (i + 1) % kProgressEvery == 0 && i + 1 < commands.size())
      progress(i + 1, commands.size());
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
  plan.fileLines = linesOf(text);
  if (journal.cutLine) {
    plan.cutLine = *journal.cutLine;
    plan.warning = path + ":" + std::to_string(numbers.size() + 1) + ": the last line was cut short (" +
                   session::quotedText(plan.cutLine) + ") and is left out";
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
  ResumePlan plan = replayCommands(std::move(commands), path, {}, progress);
  plan.fileLines = linesOf(text);
  return plan;
}

}  // namespace korvex::app
