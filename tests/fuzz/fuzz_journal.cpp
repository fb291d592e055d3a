// Fuzz target: the readers of what a player brings back to korvex, and the resume's repair of a
// journal. The bytes are a file's text:
//  - splitJournal gives back every byte: its lines, each with its newline, then the cut last line;
//  - the spin-list reader gives spins 0..36 that read back the same, or an error naming a line;
//  - the back-test's history reader gives spins 0..36 or an error naming a line of the file;
//  - FileJournal::append on a copy of the text cuts off exactly the cut last line: the complete
//    lines stay byte for byte, followed by the resume's comments and the next input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/session_journal.h"
#include "backtest/spin_history.h"
#include "session/spin_list.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "journal fuzz: %s\n", what);
    std::abort();
  }
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// One file for the whole run, in memory where the system offers it (the journal syncs every write).
const std::string& scratchFile() {
  static const std::string path = [] {
    const fs::path folder = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return (folder / ("korvex_fuzz_journal_" + std::to_string(::getpid()) + ".journal")).string();
  }();
  return path;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void checkSplit(const std::string& text, const korvex::app::JournalText& journal) {
  std::string joined;
  for (const auto& line : journal.lines) {
    check(line.find('\n') == std::string::npos, "a journal line holds a newline");
    joined += line + "\n";
  }
  if (journal.cutLine) {
    check(!journal.cutLine->empty(), "an empty cut line");
    check(journal.cutLine->find('\n') == std::string::npos, "the cut line holds a newline");
    joined += *journal.cutLine;
  }
  check(joined == text, "the journal's lines do not give back its text");
}

void checkSpinList(const std::string& text, int lines) {
  const auto list = korvex::session::parseSpinList(text);
  if (!list.error.empty()) {
    check(list.spins.empty(), "a refused list keeps spins");
    check(list.errorLine >= 1 && list.errorLine <= lines, "a refused list names no line of the text");
    return;
  }
  std::string again;
  for (int n : list.spins) {
    check(n >= 0 && n <= 36, "a spin outside 0..36 in a list");
    again += std::to_string(n) + "\n";
  }
  const auto reread = korvex::session::parseSpinList(again);
  check(reread.error.empty() && reread.spins == list.spins, "a list read back differs");
}

void checkHistory(const std::string& text, int lines) {
  std::istringstream in(text);
  try {
    const auto history = korvex::backtest::readSpinHistory(in, "fuzz");
    for (int n : history.spins) check(n >= 0 && n <= 36, "a spin outside 0..36 in a history");
  } catch (const korvex::backtest::HistoryError& e) {
    check(e.line() >= 1 && e.line() <= lines, "a refused history names no line of the text");
    check(startsWith(e.what(), "fuzz:" + std::to_string(e.line()) + ": "), "a refusal does not name its source");
  }
}

void checkAppend(const std::string& text, const korvex::app::JournalText& journal) {
  const std::string& path = scratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  {
    auto appended = korvex::app::FileJournal::append(path, journal.cutLine.value_or(""));
    appended->record("spin 7", "fuzz");
  }
  const std::string after = readAll(path);
  const std::string kept = text.substr(0, text.size() - journal.cutLine.value_or("").size());
  check(startsWith(after, kept), "the complete lines did not survive the resume");
  const auto rest = korvex::app::splitJournal(std::string_view(after).substr(kept.size()));
  check(!rest.cutLine, "the resumed journal ends in a cut line");
  const std::size_t comments = journal.cutLine ? 2 : 1;
  check(rest.lines.size() == comments + 1, "the resume wrote other lines than its comments and the input");
  check(startsWith(rest.lines[0], "# resumed "), "the resume's first comment is missing");
  if (journal.cutLine) {
    check(rest.lines[1] == "# left out, cut short by the end of the last run: " + *journal.cutLine,
          "the cut line is not kept as a comment");
  }
  check(rest.lines.back() == "spin 7", "the next input is not the journal's last line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto journal = korvex::app::splitJournal(text);
  checkSplit(text, journal);
  // Every reader counts a last stretch after the final newline as a line of its own.
  const int lines = static_cast<int>(journal.lines.size()) + 1;
  checkSpinList(text, lines);
  checkHistory(text, lines);
  checkAppend(text, journal);
  return 0;
}
