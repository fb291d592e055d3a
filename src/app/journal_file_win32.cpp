#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <system_error>

#include "app/journal_file.h"

namespace korvex::app {

namespace {
HANDLE asHandle(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

std::string lastErrorText() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

// Windows locks are mandatory on the bytes they cover, so the lock sits on one byte far past any
// journal's end: another program can still read the journal (korvex-replay < FILE) while it is
// written, and a second writer's lock on the same byte is refused.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;
constexpr DWORD kLockOffsetLow = 0xfffffffe;
}  // namespace

JournalFile::Opened JournalFile::open(const std::filesystem::path& path, bool create) {
  close();
  const HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error_ = lastErrorText();
    return Opened::failed;
  }
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD why = GetLastError();
    error_ = lastErrorText();
    CloseHandle(h);
    return why == ERROR_LOCK_VIOLATION ? Opened::locked : Opened::failed;
  }
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
    error_ = lastErrorText();
    CloseHandle(h);
    return Opened::failed;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return Opened::ok;
}

bool JournalFile::cutEnd(std::uint64_t bytes) {
  const HANDLE h = asHandle(handle_);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    error_ = lastErrorText();
    return false;
  }
  if (bytes == 0 || static_cast<std::uint64_t>(size.QuadPart) < bytes) return true;
  LARGE_INTEGER end{};
  end.QuadPart = size.QuadPart - static_cast<LONGLONG>(bytes);
  // The file pointer stays at the new end, where the next write goes.
  if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
    error_ = lastErrorText();
    return false;
  }
  return true;
}

bool JournalFile::writeAll(std::string_view text) {
  const HANDLE h = asHandle(handle_);
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t left = text.size() - done;
    const DWORD chunk = left > 0x40000000 ? DWORD{0x40000000} : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, text.data() + done, chunk, &written, nullptr)) {
      error_ = lastErrorText();
      return false;
    }
    if (written == 0) {
      error_ = "nothing written";
      return false;
    }
    done += written;
  }
  return true;
}

bool JournalFile::flush() {
  if (FlushFileBuffers(asHandle(handle_))) return true;
  error_ = lastErrorText();
  return false;
}

void JournalFile::close() {
  if (handle_ == kClosed) return;
  CloseHandle(asHandle(handle_));
  handle_ = kClosed;
}

void syncFolder(const std::filesystem::path&) {}

}  // namespace korvex::app
