// dashboard_fill: fills a report store with sessions of random spins, one report each, for the
// dashboard's measured runs (bench/dashboard_measure.sh); never a test. Stores from several threads
// at once, so the store's group commit writes many reports a transaction.
//   dashboard_fill ADDRESS [SESSIONS=100000] [SPINS=200] [THREADS=16]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "statd/store/report_store.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dashboard_fill ADDRESS [SESSIONS=100000] [SPINS=200] [THREADS=16]\n");
    return 2;
  }
  const std::string address = argv[1];
  const int sessions = argc > 2 ? std::stoi(argv[2]) : 100000;
  const int spins = argc > 3 ? std::stoi(argv[3]) : 200;
  const int threads = argc > 4 ? std::stoi(argv[4]) : 16;
  auto store = korvex::statd::openReportStore(address);
  std::atomic<int> next{0};
  const auto began = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t) + 1);
      for (int i; (i = next++) < sessions;) {
        korvex::statd::StoredReport r;
        r.received_at = "2026-12-17T05:00:00.000Z";
        r.cookie = "0123456789abcdef0123456789abcdef";
        r.id = "B" + std::to_string(1000000 + i);
        std::int64_t credit = 0, low = 0, high = 0;
        r.graph = "0>";
        for (int s = 0; s < spins; ++s) {
          r.stat += std::to_string(random() % 37) + ">";
          credit += static_cast<std::int64_t>(random() % 9) - 4;
          low = std::min(low, credit);
          high = std::max(high, credit);
          r.graph += std::to_string(credit) + ">";
        }
        r.min = low;
        r.max = high;
        r.finish = credit;
        r.ver = "Qm7tW";
        store->add(r);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("stored %d sessions of %d spins in %.1f s (%.0f a second)\n", sessions, spins, seconds,
              sessions / seconds);
  return 0;
}
