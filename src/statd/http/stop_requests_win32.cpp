// korvex-statd's stop requests on Windows: Ctrl+C, Ctrl+Break and the closing of its console
// window (or the system shutting down), through the console's control handler. The system runs
// the handler on a thread of its own. For Ctrl+C and Ctrl+Break it only marks the request; for a
// close the system ends the process as soon as the handler returns, so the handler waits for the
// clean stop first (the system gives it some seconds).
// The state is three manual-reset events, made once and never closed: the handler may still be
// running while the process exits, and must not find anything destroyed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>

#include "stop_requests.h"

namespace korvex::statd {

const char* const kStopRequestsHelp = "Ctrl+C, Ctrl+Break\nor the closing of its console window";

namespace {

struct ConsoleStopState {
  HANDLE requested = nullptr;  // a request came
  HANDLE released = nullptr;   // unwatch(): the watcher waits no longer
  HANDLE stopped = nullptr;    // the process has stopped cleanly and may end
};
ConsoleStopState state;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(state.requested);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      SetEvent(state.requested);
      WaitForSingleObject(state.stopped, INFINITE);
      return TRUE;
    default:
      return FALSE;  // the next handler: the system's, which ends the process
  }
}

}  // namespace

StopRequests::StopRequests() {
  state.requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state.released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state.stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
  unwatch();
  SetEvent(state.stopped);
}

void StopRequests::watch(std::function<void()> stop) {
  watcher_ = std::thread([this, stop = std::move(stop)] {
    const HANDLE either[2] = {state.requested, state.released};
    if (WaitForMultipleObjects(2, either, FALSE, INFINITE) != WAIT_OBJECT_0) return;  // released
    while (!ended_.load()) {
      stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

void StopRequests::unwatch() {
  if (!watcher_.joinable()) return;
  ended_ = true;
  SetEvent(state.released);
  watcher_.join();
}

}  // namespace korvex::statd
