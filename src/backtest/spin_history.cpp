/*
 * Reads a whole history into memory, because its first line with content decides the format before
 * anything is parsed. A plain list then goes through session::parseSpinList in one piece, while a
 * journal is replayed line by line, with readJournalLine editing the growing spin list. Bad input
 * on either path ends in a HistoryError with the source and line, and no partial history is
 * returned.
 */
#include "backtest/spin_history.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "session/quoted_text.h"
#include "session/spin_list.h"

namespace korvex::backtest {
namespace {

// Without a '#', find returns npos and substr then keeps the whole line.
std::string withoutComment(const std::string& line) { return line.substr(0, line.find('#')); }

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// The token must be used up entirely: "12x" parses as 12 but stops at the x, so it is refused.
// "-1" does parse, and the range test catches it.
int spinNumber(std::string_view token, const std::string& source, int line) {
  int n = -1;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), n);
  if (error != std::errc() || end != token.data() + token.size() || n < 0 || n > 36) {
    throw HistoryError(source, line,
                       session::quotedText(token) + " is not a spin result (a number from 0 to 36)");
  }
  return n;
}

void readJournalLine(const std::string& text, int lineNumber, const std::string& source, std::vector<int>& spins) {
  // Commands that leave the spins as they are: the atom choice, switches and views.
  static const std::set<std::string, std::less<>> kNoSpin{"tile", "expert", "debug", "angry", "stopwin", "view"};
  std::istringstream words(text);
  std::string verb, argument, extra;
  words >> verb;
  const bool hasArgument = static_cast<bool>(words >> argument);
  // Checked before the verb is looked at, so "spin 5 6" throws instead of counting the 5.
  if (words >> extra)
    throw HistoryError(source, lineNumber, "too many words in " + session::quotedText(text));
  if (verb == "spin") {
    if (!hasArgument) throw HistoryError(source, lineNumber, "\"spin\" needs the number it brought");
    spins.push_back(spinNumber(argument, source, lineNumber));
  } else if (verb == "undo" && !hasArgument) {
    // An undo with no spins left does nothing, as pop_back on an empty vector is undefined.
    if (!spins.empty()) spins.pop_back();
  } else if (verb == "new" && !hasArgument) {
    spins.clear();
  } else if (kNoSpin.count(verb) == 0) {
    // "undo 3" and "new 1" end here too, because their branches accept no argument.
    throw HistoryError(source, lineNumber, "unknown command " + session::quotedText(text));
  }
}

// A journal's lines are commands, which start with a letter; a plain list's start with a digit.
HistoryFormat formatOf(const std::string& text) {
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string line = withoutComment(raw);
    const auto first = std::find_if_not(line.begin(), line.end(),
                                        [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    if (first == line.end()) continue;
    return std::isalpha(static_cast<unsigned char>(*first)) != 0 ? HistoryFormat::Journal : HistoryFormat::SpinList;
  }
  // An input that is empty or holds only comments counts as a plain list.
  return HistoryFormat::SpinList;
}

}  // namespace

SpinHistory readSpinHistory(std::istream& in, const std::string& source) {
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  SpinHistory history;
  history.format = formatOf(text);
  if (history.format == HistoryFormat::SpinList) {
    session::SpinList list = session::parseSpinList(text);
    if (!list.error.empty()) {
      // HistoryError puts the line number in front itself, so a "line N: " already opening the
      // parser's message is cut off to avoid giving it twice.
      const std::string prefix = "line " + std::to_string(list.errorLine) + ": ";
      const bool prefixed = list.error.rfind(prefix, 0) == 0;
      throw HistoryError(source, list.errorLine, prefixed ? list.error.substr(prefix.size()) : list.error);
    }
    history.spins = std::move(list.spins);
    return history;
  }
  std::istringstream lines(text);
  std::string raw;
  // Blank and comment lines are counted as well, so the number in an error is the line's place in
  // the file.
  for (int lineNumber = 1; std::getline(lines, raw); ++lineNumber) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = withoutComment(raw);
    if (!blank(line)) readJournalLine(line, lineNumber, source, history.spins);
  }
  return history;
}

SpinHistory readSpinHistoryFile(const std::string& path) {
  // The error_code overload does not throw; a missing path simply yields false, and the open below
  // reports the reason.
  std::error_code notAFolder;
  if (std::filesystem::is_directory(path, notAFolder))
    throw HistoryError("cannot open " + path + ": it is a folder");
  // Cleared so that a code left by an earlier call cannot pass for the reason of this failure.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int why = errno;
    throw HistoryError("cannot open " + path + ": " + (why != 0 ? std::strerror(why) : "it cannot be read"));
  }
  return readSpinHistory(in, path);
}

}  // namespace korvex::backtest
