// korvex-statd: the statistics server Korvex reports its sessions to.
//   korvex-statd [--port N] [--bind ADDRESS] [--db FILE] [--current-version TEXT]
// Stores every report in the SQLite file (created with its schema when absent) and answers each
// with the current version string. Stops cleanly on SIGINT or SIGTERM.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>

#include "stat_server.h"

namespace {

int usage() {
  std::cerr << "usage: korvex-statd [--port N] [--bind ADDRESS] [--db FILE] [--current-version TEXT]\n"
               "  --port             TCP port (default 8017)\n"
               "  --bind             address to listen on (default 127.0.0.1)\n"
               "  --db               SQLite file, created when absent (default korvex-stat.db)\n"
               "  --current-version  version string every report is answered with\n"
               "                     (default \"v 17.4.2021-Qm7tW2p\")\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The signals are taken by one waiting thread; every other thread (the server's workers too,
  // which inherit this mask) never sees them. Blocked first thing, so one that comes while the
  // server starts up waits for that thread instead of killing the process half-way.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  korvex::statd::StatOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(), 0;
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--port") {
      try {
        std::size_t used = 0;
        options.port = std::stoi(value, &used);
        if (used != value.size() || options.port < 0 || options.port > 65535) return usage();
      } catch (const std::exception&) {
        return usage();
      }
    } else if (arg == "--bind") {
      options.bind = value;
    } else if (arg == "--db") {
      options.db = value;
    } else if (arg == "--current-version") {
      options.currentVersion = value;
    } else {
      return usage();
    }
  }

  try {
    korvex::statd::StatServer server(options);
    const int port = server.bind();
    std::atomic<bool> runEnded{false};
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      // The server ignores stop() until it runs: a signal that came before run() began is
      // repeated as a stop() until run() has returned.
      while (!runEnded.load()) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::cerr << "korvex-statd: listening on http://" << options.bind << ":" << port << ", database "
              << options.db << "\n";
    server.run();
    // Ended by a signal or by a failure of the listening socket: release the waiter either way.
    runEnded = true;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::cerr << "korvex-statd: stopped with " << server.store().count() << " reports stored\n";
  } catch (const std::exception& e) {
    std::cerr << "korvex-statd: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
