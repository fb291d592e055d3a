// Spin histories as players keep them: a plain list of results (one number per line, or separated by
// commas or blanks, "#" starting a comment) or a session journal in korvex-replay's command language,
// of which the spins, undos and new games make the history. Reading only: no engine, no window.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvex::backtest {

// A line that cannot be read: names the source and the line (1-based). A file that cannot be read
// at all has line 0 and a message of its own.
class HistoryError : public std::runtime_error {
 public:
  HistoryError(const std::string& source, int line, const std::string& what)
      : std::runtime_error(source + ":" + std::to_string(line) + ": " + what), line_(line) {}
  explicit HistoryError(const std::string& message) : std::runtime_error(message), line_(0) {}
  int line() const { return line_; }

 private:
  int line_;
};

enum class HistoryFormat { SpinList, Journal };

struct SpinHistory {
  std::vector<int> spins;  // oldest first, each 0..36
  HistoryFormat format = HistoryFormat::SpinList;
};

// Reads a history; `source` names it in errors. A file whose first command line starts with a
// letter is a journal: "spin N" appends, "undo" takes the last spin back, "new" starts over, and the
// commands that change no spin (tile, expert, debug, view, switches) are passed over. Throws
// HistoryError for a number outside 0..36, a malformed line or an unknown command.
SpinHistory readSpinHistory(std::istream& in, const std::string& source);
// The same from a file; a file that cannot be opened gives "cannot open PATH: " and the system's reason.
SpinHistory readSpinHistoryFile(const std::string& path);

}  // namespace korvex::backtest
