// Starting another program that lives on by itself: in a session (Linux) or process group
// (Windows) of its own, with no console, its standard input from the null device and its standard
// output and error appended to a log file, so it goes on running after this program has ended.
// korvex starts its statistics server this way. Also: whether a server listens on a loopback port.
// Implementations: detached_process_posix.cpp (fork, setsid, fork, exec; sockets),
// detached_process_win32.cpp (CreateProcessW, DETACHED_PROCESS; Winsock 2).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace korvex::platform {

struct DetachedStart {
  bool ok = false;
  long long pid = 0;  // the started program's process id when ok
  std::string error;  // why it could not be started when not ok
};

// Called by korvex's server self-start, once. Starts `program` with `args` (without the program's
// own name) and returns at once: ok once the system has started the program (on Linux: once the
// exec succeeded; a program that ends later is not followed). The log file is created when absent
// (its folder must exist) and written at its end.
DetachedStart startDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& logFile);

// Called by korvex's server self-start before and while it waits for the server: true when a
// connection to 127.0.0.1:`port` is accepted within `wait` (the connection is closed at once).
bool loopbackAnswers(int port, std::chrono::milliseconds wait);

}  // namespace korvex::platform
