// korvex-statd's stop requests on Linux: SIGINT and SIGTERM are blocked in every thread (the
// server's threads inherit the mask of main's) and taken by the watcher alone, with sigwait.
#include <pthread.h>
#include <signal.h>

#include <chrono>

#include "stop_requests.h"

namespace korvex::statd {

const char* const kStopRequestsHelp = "SIGINT or SIGTERM";

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopRequests::StopRequests() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopRequests::~StopRequests() {
  unwatch();
}

void StopRequests::watch(std::function<void()> stop) {
  watcher_ = std::thread([this, stop = std::move(stop)] {
    const sigset_t set = stopSignals();
    int sig = 0;
    sigwait(&set, &sig);
    while (!ended_.load()) {
      stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

void StopRequests::unwatch() {
  if (!watcher_.joinable()) return;
  ended_ = true;
  // A SIGTERM to the watcher alone ends its sigwait when no request came.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
}

}  // namespace korvex::statd
