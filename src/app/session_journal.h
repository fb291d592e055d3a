// The session journal: every input the player makes is appended, as it happens, to a file in
// korvex-replay's command language (spin, undo, new, tile, expert, debug, angry, stopwin, view),
// so `korvex-replay < journal` reproduces the session and `korvex --resume` picks it up again.
// Also the readers of what a player brings back: a journal to resume, a plain list of spins.
// No scene, no window: TForm1 holds a SessionJournal and calls record() from its handlers.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/journal_file.h"
#include "session/spin_list.h"

namespace korvex::app {

class SessionJournal {
 public:
  virtual ~SessionJournal() = default;
  // Called by TForm1's handlers once an input is accepted and before its calculation starts.
  // `sessionId` names a file that is opened by this very line.
  virtual void record(std::string_view line, std::string_view sessionId) = 0;
};

// Keeps the lines in memory (tests, and headless sessions that want the journal as text).
class MemoryJournal : public SessionJournal {
 public:
  void record(std::string_view line, std::string_view) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The journal on disk. Each line is written whole and synced before record() returns,
// so a crash or a power cut loses at most the input in flight. A failure to write is reported on
// standard error once; the session goes on.
// Paths are texts here as everywhere in the session code: UTF-8 on Windows
// (platform/path_text.h).
class FileJournal : public SessionJournal {
 public:
  // A new session in `folder` (created with its parents when the first line comes): the file is
  // named by the start time (UTC) and the session id, and opens with a short comment. A session
  // without any input leaves no file.
  FileJournal(std::string folder, std::chrono::system_clock::time_point started);
  // Goes on appending to an existing journal (korvex --resume). A line a crash cut short
  // (`droppedLine`, the file's last bytes, without a newline) is cut off and kept as a comment.
  // Throws std::runtime_error when the file cannot be opened for writing, or when another program
  // has it open as its journal (each journal is locked while it is written to).
  static std::unique_ptr<FileJournal> append(const std::string& path, const std::string& droppedLine);
  ~FileJournal() override;
  FileJournal(const FileJournal&) = delete;
  FileJournal& operator=(const FileJournal&) = delete;

  void record(std::string_view line, std::string_view sessionId) override;
  // Lines a new session's file starts with, after its comment (the spins of korvex --spins).
  void startWith(std::vector<std::string> lines) { opening_ = std::move(lines); }
  // Creates a new session's file now, with its opening lines, if no input has created it yet.
  void begin(std::string_view sessionId) { open(sessionId); }
  // The file's path; empty while a new session has no input yet.
  const std::string& path() const { return path_; }

 private:
  FileJournal() = default;
  bool open(std::string_view sessionId);
  void write(const std::string& text);
  void fail(const std::string& what);

  std::string folder_;
  std::chrono::system_clock::time_point started_{};
  std::string path_;
  std::vector<std::string> opening_;
  JournalFile file_;
  bool warned_ = false;
};

// The file name of a session started at `started` (UTC) with the given id, e.g.
// "20261213T055311Z-Ab3xY...Q.journal".
std::string journalFileName(std::chrono::system_clock::time_point started, std::string_view sessionId);

// The journal written to last in `folder`, or empty when there is none.
std::string newestJournal(const std::string& folder);

// A journal read back: its complete lines (numbered from 1) and a last line cut short by a crash
// (one without its newline), which the resume leaves out.
struct JournalText {
  std::vector<std::string> lines;
  std::optional<std::string> cutLine;
};
JournalText splitJournal(std::string_view text);

// A plain list of spin results (session/spin_list.h).
using session::parseSpinList;
using session::SpinList;

// The command a click on dashboard tile n (1..12) stands for, given what the tile shows: the
// Expert and debug switches on the last page, a strategy's switch on the first page. A locked tile
// only turns Expert off. Nothing (nullopt) when the click changes no input.
struct TileState {
  int page = 1;
  int lastPage = 2;
  int n = 1;
  bool strategy = false;  // the tile holds one of the strategies (not a locked placeholder)
  bool expertOn = false;
};
std::optional<std::string> tileCommand(const TileState& tile);

// The command a tab click stands for (1 spins, 2 bets, 3 bankroll, 4 atoms).
std::string viewCommand(int view);

}  // namespace korvex::app
