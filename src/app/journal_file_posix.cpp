/*
 * Holds the journal through one descriptor whose flock lasts from a successful open to close, so
 * cutting, writing and flushing, which do not check for an open file, must come between the two.
 */
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/journal_file.h"

namespace korvex::app {

JournalFile::Opened JournalFile::open(const std::filesystem::path& path, bool create) {
  close();
  // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, and the lock
  // with it.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return Opened::failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read first, since the calls below may change errno.
    const bool held = errno == EWOULDBLOCK;
    error_ = std::strerror(errno);
    ::close(fd);
    return held ? Opened::locked : Opened::failed;
  }
  handle_ = fd;
  return Opened::ok;
}

bool JournalFile::cutEnd(std::uint64_t bytes) {
  const int fd = static_cast<int>(handle_);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  // A cut longer than the file changes nothing and still succeeds: of 100 bytes, cutting 30 leaves
  // 70, cutting 120 leaves 100.
  if (bytes == 0 || static_cast<std::uint64_t>(size) < bytes) return true;
  // O_APPEND puts every later write at the new end by itself.
  if (::ftruncate(fd, size - static_cast<off_t>(bytes)) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool JournalFile::writeAll(std::string_view text) {
  const int fd = static_cast<int>(handle_);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal that came before any byte was written is no failure; the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool JournalFile::flush() {
  if (::fdatasync(static_cast<int>(handle_)) == 0) return true;
  error_ = std::strerror(errno);
  return false;
}

void JournalFile::close() {
  if (handle_ == kClosed) return;
  ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

void syncFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the caller is not told of a failure.
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace korvex::app
