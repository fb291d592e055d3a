// How korvex-statd is asked from outside to stop, and the clean stop it makes of it (the requests
// in hand answered, the database closed, the last log line written): SIGINT or SIGTERM on Linux;
// Ctrl+C, Ctrl+Break or the closing of its console window on Windows.
// Implementations: stop_requests_posix.cpp (a blocked signal mask and a sigwait thread),
// stop_requests_win32.cpp (the console's control handler).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace korvex::statd {

// The requests of this system, for the help text, where it follows "Stops cleanly on " at the end of
// a line: "SIGINT or SIGTERM" on Linux (a longer one breaks its line itself).
extern const char* const kStopRequestsHelp;

class StopRequests {
 public:
  // Made first thing in main(), before any other thread starts: from here on a request is kept for
  // watch() instead of ending the process, so one that comes while the server starts is not lost.
  StopRequests();
  // unwatch(). On Windows it then lets a console-close handler return, upon which the system ends
  // the process: destroy it last, once everything is stopped and written.
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // On a thread of its own: waits for a request (or takes the one that came already), then calls
  // `stop` every 5 ms until unwatch(), since the server ignores stop() until it runs.
  void watch(std::function<void()> stop);
  // Ends the watch, whether a request came or not, and waits for its thread.
  void unwatch();

 private:
  std::thread watcher_;
  std::atomic<bool> ended_{false};
};

}  // namespace korvex::statd
