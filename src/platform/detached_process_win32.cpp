// The detached start on Windows: CreateProcessW with no console (DETACHED_PROCESS, CREATE_NO_WINDOW)
// in a process group of its own, so neither this program's end nor a Ctrl+C in its console reaches
// the server. The process inherits exactly two handles, the null device as its standard input and
// the log (opened to append) as its standard output and error. The probe uses Winsock 2.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/detached_process.h"

namespace korvex::platform {

namespace {

std::string lastErrorText(const std::string& what, DWORD err) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
  // values are passed for them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = what + ": error " + std::to_string(err);
  if (n > 0 && text != nullptr) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8.data(), size, nullptr, nullptr);
    // System messages end in a line break, which would split the bracketed text: error 5 becomes
    // "what: error 5 (Access is denied.)".
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
      utf8.pop_back();
    out += " (" + utf8 + ")";
  }
  if (text != nullptr) LocalFree(text);
  return out;
}

std::wstring wideOf(const std::string& utf8) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a blank
// or a quote, a quote escaped, and backslashes doubled where a quote follows them.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  // An empty argument must be written as "" or the reader would not see it at all.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  // Backslashes are held back until the next character shows whether they need doubling.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Doubled for themselves, plus one to escape the quote: a\"b has one backslash before its
      // quote and is written with three.
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Closes its handle at the end of the scope. It must not be copied, or both copies would close the
// same handle.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
};

}  // namespace

DetachedStart startDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& logFile) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle log;
  // FILE_APPEND_DATA without general write access makes each write land at the file's end.
  // OPEN_ALWAYS creates a missing file but not a missing folder.
  log.h = CreateFileW(logFile.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log.h == INVALID_HANDLE_VALUE) {
    return {false, 0, lastErrorText("cannot open the log " + logFile.string(), GetLastError())};
  }
  Handle nullIn;
  nullIn.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (nullIn.h == INVALID_HANDLE_VALUE) return {false, 0, lastErrorText("cannot open NUL", GetLastError())};

  // Only these two handles go to the new process, whatever else this one holds inheritable.
  HANDLE handles[2] = {nullIn.h, log.h};
  // This first call is expected to fail; it only reports the bytes needed for a list of one
  // attribute.
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  auto storage = std::make_unique<unsigned char[]>(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return {false, 0, lastErrorText("cannot prepare the start", GetLastError())};
  }
  // Declared after `storage` and so destroyed before it: the list is deleted while its memory
  // still exists. It is set up only once the list has been initialised.
  struct ListEnd {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListEnd() { DeleteProcThreadAttributeList(list); }
  } listEnd{attributes};
  // The list keeps a pointer to `handles`, not a copy, so the array must outlive it. Each handle
  // in it must also be inheritable, which `inherit` provides.
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles,
                                 nullptr, nullptr)) {
    return {false, 0, lastErrorText("cannot prepare the start", GetLastError())};
  }

  STARTUPINFOEXW info{};
  // The size is that of the extended structure, matching EXTENDED_STARTUPINFO_PRESENT below, which
  // makes the system read the attribute list.
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = nullIn.h;
  info.StartupInfo.hStdOutput = log.h;
  info.StartupInfo.hStdError = log.h;
  info.lpAttributeList = attributes;

  const std::wstring path = program.wstring();
  std::wstring line;
  // The program's path goes first because the new process expects its own name as argument 0.
  appendQuoted(line, path);
  for (const std::string& a : args) appendQuoted(line, wideOf(a));
  PROCESS_INFORMATION started{};
  const DWORD flags =
      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
  // CreateProcessW may write into the command line, so it gets the string's own buffer.
  // Inheritance must be TRUE for the handle list to work; the list then narrows it to the two
  // handles.
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &info.StartupInfo, &started)) {
    return {false, 0, lastErrorText("cannot run it", GetLastError())};
  }
  // Closing these does not end the process; only its id is kept.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {true, static_cast<long long>(started.dwProcessId), {}};
}

bool loopbackAnswers(int port, std::chrono::milliseconds wait) {
  // The cast to 16 bits below would wrap a larger number: 65616 would probe port 80.
  if (port <= 0 || port > 65535) return false;
  // Winsock is started on the first call with a valid port, and that result, failure included,
  // serves all later calls.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return false;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  // Non-blocking, so connect returns at once and the poll below sets the limit on the wait.
  ioctlsocket(s, FIONBIO, &nonBlocking);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  if (!answered && WSAGetLastError() == WSAEWOULDBLOCK) {
    WSAPOLLFD p{s, POLLWRNORM, 0};
    // 0 means the time ran out. A socket can also be reported for an error alone, so the writable
    // flag is checked as well.
    if (WSAPoll(&p, 1, static_cast<INT>(wait.count())) == 1 && (p.revents & POLLWRNORM) != 0) {
      int err = 0;
      int len = sizeof err;
      // The result of the finished connect is read from SO_ERROR; 0 means it was accepted.
      answered = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
    }
  }
  closesocket(s);
  return answered;
}

}  // namespace korvex::platform
