// The session journal's file port: one file written at its end under an exclusive lock, each write
// pushed to the disk before the call returns. The lock is what keeps two programs from appending
// to one journal; a second open is refused at once rather than waiting.
// Implementations: journal_file_posix.cpp (open, flock, fdatasync), journal_file_win32.cpp
// (CreateFileW, LockFileEx, FlushFileBuffers).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvex::app {

class JournalFile {
 public:
  enum class Opened { ok, failed, locked };

  JournalFile() = default;
  ~JournalFile() { close(); }
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Opens `path` for writing at its end, creating it (for its owner only, where the system has
  // such rights) when `create` is set. `locked` when another open holds the lock; the file is left
  // closed then, as on any failure.
  Opened open(const std::filesystem::path& path, bool create);
  bool isOpen() const { return handle_ != kClosed; }
  // Cuts `bytes` off the file's end when it is at least that long; later writes go to the new end.
  bool cutEnd(std::uint64_t bytes);
  // Writes the whole of `text` (however many calls it takes).
  bool writeAll(std::string_view text);
  // Pushes what was written to the disk.
  bool flush();
  void close();
  // The system's text for the last failure.
  const std::string& error() const { return error_; }

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a file descriptor, or a Windows HANDLE (INVALID_HANDLE_VALUE is -1)
  std::string error_;
};

// Makes a file just created in `folder` last as well as its bytes: its directory entry is pushed to
// the disk too. Nothing to do on Windows, whose file systems keep a new entry by themselves.
void syncFolder(const std::filesystem::path& folder);

}  // namespace korvex::app
