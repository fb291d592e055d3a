#include "backtest/spin_history.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace korvex::backtest {
namespace {

std::string withoutComment(const std::string& line) { return line.substr(0, line.find('#')); }

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

int spinNumber(std::string_view token, const std::string& source, int line) {
  int n = -1;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), n);
  if (error != std::errc() || end != token.data() + token.size()) {
    throw HistoryError(source, line, "\"" + std::string(token) + "\" is not a spin result");
  }
  if (n < 0 || n > 36) throw HistoryError(source, line, std::to_string(n) + " is not a number of the wheel (0 to 36)");
  return n;
}

void readList(const std::string& text, int lineNumber, const std::string& source, std::vector<int>& spins) {
  std::string token;
  auto flush = [&] {
    if (!token.empty()) spins.push_back(spinNumber(token, source, lineNumber));
    token.clear();
  };
  for (const char c : text) {
    if (c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0) {
      flush();
    } else {
      token += c;
    }
  }
  flush();
}

void readJournalLine(const std::string& text, int lineNumber, const std::string& source, std::vector<int>& spins) {
  // Commands that leave the spins as they are: the atom choice, switches and views.
  static const std::set<std::string, std::less<>> kNoSpin{"tile", "expert", "debug", "angry", "stopwin", "view"};
  std::istringstream words(text);
  std::string verb, argument, extra;
  words >> verb;
  const bool hasArgument = static_cast<bool>(words >> argument);
  if (words >> extra) throw HistoryError(source, lineNumber, "too many words in \"" + text + "\"");
  if (verb == "spin") {
    if (!hasArgument) throw HistoryError(source, lineNumber, "\"spin\" needs the number it brought");
    spins.push_back(spinNumber(argument, source, lineNumber));
  } else if (verb == "undo" && !hasArgument) {
    if (!spins.empty()) spins.pop_back();
  } else if (verb == "new" && !hasArgument) {
    spins.clear();
  } else if (kNoSpin.count(verb) == 0) {
    throw HistoryError(source, lineNumber, "unknown command \"" + text + "\"");
  }
}

}  // namespace

SpinHistory readSpinHistory(std::istream& in, const std::string& source) {
  SpinHistory history;
  bool formatKnown = false;
  std::string raw;
  for (int lineNumber = 1; std::getline(in, raw); ++lineNumber) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string text = withoutComment(raw);
    if (blank(text)) continue;
    if (!formatKnown) {
      const auto first = std::find_if_not(text.begin(), text.end(),
                                          [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
      history.format = std::isalpha(static_cast<unsigned char>(*first)) != 0 ? HistoryFormat::Journal
                                                                             : HistoryFormat::SpinList;
      formatKnown = true;
    }
    if (history.format == HistoryFormat::Journal) {
      readJournalLine(text, lineNumber, source, history.spins);
    } else {
      readList(text, lineNumber, source, history.spins);
    }
  }
  return history;
}

SpinHistory readSpinHistoryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HistoryError(path, 0, "cannot be opened");
  return readSpinHistory(in, path);
}

}  // namespace korvex::backtest
