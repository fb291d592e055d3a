#include "app/session_journal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvex::app {

namespace fs = std::filesystem;

namespace {
std::string utcStamp(std::chrono::system_clock::time_point t, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64] = {};
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// Makes a new directory entry last as well as the file's bytes.
void syncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}
}  // namespace

std::string journalFileName(std::chrono::system_clock::time_point started, std::string_view sessionId) {
  return utcStamp(started, "%Y%m%dT%H%M%SZ") + "-" + std::string(sessionId) + ".journal";
}

FileJournal::FileJournal(std::string folder, std::chrono::system_clock::time_point started)
    : folder_(std::move(folder)), started_(started) {}

std::unique_ptr<FileJournal> FileJournal::append(const std::string& path, const std::string& droppedLine) {
  std::unique_ptr<FileJournal> journal(new FileJournal());
  journal->path_ = path;
  journal->fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (journal->fd_ < 0) {
    throw std::runtime_error("cannot write to " + path + ": " + std::strerror(errno));
  }
  // Two programs appending to one journal would interleave their inputs.
  if (::flock(journal->fd_, LOCK_EX | LOCK_NB) != 0) {
    throw std::runtime_error(path + " is open in another korvex; close that one first");
  }
  const off_t size = ::lseek(journal->fd_, 0, SEEK_END);
  // The line a crash cut short goes; what it said stays as a comment.
  if (!droppedLine.empty() && size >= static_cast<off_t>(droppedLine.size())) {
    if (::ftruncate(journal->fd_, size - static_cast<off_t>(droppedLine.size())) != 0 ||
        ::lseek(journal->fd_, 0, SEEK_END) < 0) {
      throw std::runtime_error("cannot write to " + path + ": " + std::strerror(errno));
    }
  }
  std::string note = "# resumed " + utcStamp(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S UTC") + "\n";
  if (!droppedLine.empty()) note += "# left out, cut short by the end of the last run: " + droppedLine + "\n";
  journal->write(note);
  return journal;
}

FileJournal::~FileJournal() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileJournal::open(std::string_view sessionId) {
  if (fd_ >= 0) return true;
  if (folder_.empty()) {
    fail("no folder for session journals (neither XDG_STATE_HOME nor HOME is set)");
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    fail("cannot create " + folder_ + ": " + ec.message());
    return false;
  }
  path_ = (fs::path(folder_) / journalFileName(started_, sessionId)).string();
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    fail("cannot create " + path_ + ": " + std::strerror(errno));
    path_.clear();
    return false;
  }
  ::flock(fd_, LOCK_EX | LOCK_NB);  // a new file: nobody else has it
  syncFolder(folder_);
  std::string head = "# Korvex session " + std::string(sessionId) + ", started " +
                     utcStamp(started_, "%Y-%m-%d %H:%M:%S UTC") +
                     ".\n# One input a line. Replay it: korvex-replay < FILE; go on with it: korvex --resume FILE\n";
  for (const auto& line : opening_) head += line + "\n";
  opening_.clear();
  write(head);
  return true;
}

void FileJournal::fail(const std::string& what) {
  if (warned_) return;
  warned_ = true;
  std::cerr << "korvex: the session journal is not being written: " << what << "\n";
}

void FileJournal::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("cannot write to " + path_ + ": " + std::strerror(errno));
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fdatasync(fd_) != 0) fail("cannot sync " + path_ + ": " + std::strerror(errno));
}

void FileJournal::record(std::string_view line, std::string_view sessionId) {
  if (!open(sessionId)) return;
  write(std::string(line) + "\n");
}

std::string newestJournal(const std::string& folder) {
  std::error_code ec;
  std::string newest;
  fs::file_time_type newestTime{};
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".journal") continue;
    const auto time = entry.last_write_time(ec);
    if (ec) continue;
    const std::string path = entry.path().string();
    if (newest.empty() || time > newestTime || (time == newestTime && path > newest)) {
      newest = path;
      newestTime = time;
    }
  }
  return newest;
}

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
