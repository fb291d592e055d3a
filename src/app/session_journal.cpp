/*
 * Keeps a session's inputs as lines of text in a journal file, and helps to find, split and word
 * such journals. A FileJournal either creates its file at the first recorded input or, through
 * append, goes on with an existing one. Its text passes through write, which flushes each time. A
 * new journal that cannot be written gives one warning and the session continues, whereas append
 * throws when it cannot open or trim its file.
 */
#include "app/session_journal.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "platform/path_text.h"
#include "platform/xdg.h"

namespace korvex::app {

namespace fs = std::filesystem;

namespace {
// `format` takes the date and time fields only (%Y %m %d %H %M %S). They come from <chrono>'s
// calendar: gmtime_r is POSIX only, and the system's gmtime is not safe across threads.
std::string utcStamp(std::chrono::system_clock::time_point t, const char* format) {
  using namespace std::chrono;
  // floor rounds towards the past even before 1970, so the time of day left over is never
  // negative.
  const auto second = floor<seconds>(t);
  const auto day = floor<days>(second);
  const year_month_day date{day};
  const hh_mm_ss time{second - day};
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0: the year 2000 is stored as 100 and March as
  // 2.
  parts.tm_year = static_cast<int>(date.year()) - 1900;
  parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.tm_hour = static_cast<int>(time.hours().count());
  parts.tm_min = static_cast<int>(time.minutes().count());
  parts.tm_sec = static_cast<int>(time.seconds().count());
  char text[64] = {};
  std::strftime(text, sizeof text, format, &parts);
  return text;
}
}  // namespace

// The stamp has a fixed width and runs from year to second, so for four-digit years sorting by
// name also sorts by start time.
std::string journalFileName(std::chrono::system_clock::time_point started, std::string_view sessionId) {
  return utcStamp(started, "%Y%m%dT%H%M%SZ") + "-" + std::string(sessionId) + ".journal";
}

FileJournal::FileJournal(std::string folder, std::chrono::system_clock::time_point started)
    : folder_(std::move(folder)), started_(started) {}

std::unique_ptr<FileJournal> FileJournal::append(const std::string& path, const std::string& droppedLine) {
  std::unique_ptr<FileJournal> journal(new FileJournal());
  journal->path_ = path;
  // Two programs appending to one journal would interleave their inputs.
  switch (journal->file_.open(platform::pathFromText(path), /*create=*/false)) {
    case JournalFile::Opened::ok:
      break;
    case JournalFile::Opened::locked:
      throw std::runtime_error(path + " is open in another korvex; close that one first");
    case JournalFile::Opened::failed:
      throw std::runtime_error("cannot write to " + path + ": " + journal->file_.error());
  }
  // The line a crash cut short goes; what it said stays as a comment.
  if (!journal->file_.cutEnd(droppedLine.size())) {
    throw std::runtime_error("cannot write to " + path + ": " + journal->file_.error());
  }
  // With the unfinished line cut off, the note starts on a line of its own. Both lines begin with
  // "#", so ReplaySession::run skips them on replay.
  std::string note = "# resumed " + utcStamp(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S UTC") + "\n";
  if (!droppedLine.empty()) note += "# left out, cut short by the end of the last run: " + droppedLine + "\n";
  journal->write(note);
  return journal;
}

FileJournal::~FileJournal() = default;

// Later calls return at the first test, as do all calls on a journal from append. If the folder is
// missing or cannot be created, the file stays closed and the next record tries again.
bool FileJournal::open(std::string_view sessionId) {
  if (file_.isOpen()) return true;
  if (folder_.empty()) {
    fail("no folder for session journals (neither " + platform::stateVariablesShown() + " is set)");
    return false;
  }
  std::error_code ec;
  const fs::path folder = platform::pathFromText(folder_);
  fs::create_directories(folder, ec);
  if (ec) {
    fail("cannot create " + folder_ + ": " + ec.message());
    return false;
  }
  const fs::path file = folder / journalFileName(started_, sessionId);
  path_ = platform::textOfPath(file);
  // A new file: nobody else holds its lock.
  if (file_.open(file, /*create=*/true) != JournalFile::Opened::ok) {
    fail("cannot create " + path_ + ": " + file_.error());
    // Cleared only after fail has used the path in its message.
    path_.clear();
    return false;
  }
  syncFolder(folder);
  std::string head = "# Korvex session " + std::string(sessionId) + ", started " +
                     utcStamp(started_, "%Y-%m-%d %H:%M:%S UTC") +
                     ".\n# One input a line. Replay it: korvex-replay < FILE; go on with it: korvex --resume FILE\n";
  // The opening lines go between the heading and the first recorded input, in the same write as
  // the heading. They are cleared afterwards, as they belong in the file once.
  for (const auto& line : opening_) head += line + "\n";
  opening_.clear();
  write(head);
  return true;
}

// One flag covers every kind of failure, so only the first is printed and a full disk does not
// bring a message for each input.
void FileJournal::fail(const std::string& what) {
  if (warned_) return;
  warned_ = true;
  std::cerr << "korvex: the session journal is not being written: " << what << "\n";
}

// A failed write skips the flush, whose own error would only hide the first one.
void FileJournal::write(const std::string& text) {
  if (!file_.writeAll(text)) {
    fail("cannot write to " + path_ + ": " + file_.error());
    return;
  }
  if (!file_.flush()) fail("cannot sync " + path_ + ": " + file_.error());
}

// The session id matters only on the call that creates the file. The line break written last marks
// the input as complete: splitJournal treats text without one as cut short.
void FileJournal::record(std::string_view line, std::string_view sessionId) {
  if (!open(sessionId)) return;
  write(std::string(line) + "\n");
}

// Returns an empty string when the folder cannot be opened or holds no journal.
std::string newestJournal(const std::string& folder) {
  std::error_code ec;
  std::string newest;
  fs::file_time_type newestTime{};
  for (const auto& entry : fs::directory_iterator(platform::pathFromText(folder), ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".journal") continue;
    const auto time = entry.last_write_time(ec);
    if (ec) continue;
    const std::string path = platform::textOfPath(entry.path());
    // File times can be equal; the later path then wins, so the result does not depend on the
    // order in which the folder is listed.
    if (newest.empty() || time > newestTime || (time == newestTime && path > newest)) {
      newest = path;
      newestTime = time;
    }
  }
  return newest;
}

// "a\nb\nc" gives the lines a and b and the cut line c; "a\nb\n" gives the same lines and an empty
// cutLine. Blank lines are kept as empty strings.
JournalText splitJournal(std::string_view text) {
  JournalText out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    if (end == std::string_view::npos) {
      out.cutLine = std::string(text.substr(at));
      break;
    }
    out.lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Gives the command that repeats a tile click, or nullopt when the click changes nothing and needs
// no record. The last page is tested first because tiles 11 and 12 are switches there, whatever
// `strategy` says.
std::optional<std::string> tileCommand(const TileState& tile) {
  const bool lastPage = tile.page == tile.lastPage;
  if (lastPage && tile.n == 11) return "expert";
  if (lastPage && tile.n == 12) return "debug";
  if (tile.strategy) {
    // korvex-replay's "tile" turns the dashboard to its first page, where all strategies sit.
    if (tile.page != 1) throw std::logic_error("a strategy tile off the first page cannot be journaled");
    return "tile " + std::to_string(tile.n);
  }
  // Any other of the first ten tiles turns Expert off; tiles 11 and 12 off the last page do nothing.
  if (tile.n <= 10 && tile.expertOn) return "expert";
  return std::nullopt;
}

// The numbers match those ReplaySession::openView is called with, and the words are the ones its
// "view" command accepts, so the two have to change together.
std::string viewCommand(int view) {
  switch (view) {
    case 1: return "view spins";
    case 2: return "view bets";
    case 3: return "view bankroll";
    case 4: return "view atoms";
    default: throw std::logic_error("no view " + std::to_string(view));
  }
}

}  // namespace korvex::app
