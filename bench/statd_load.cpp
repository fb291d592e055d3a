// statd_load: posts session reports to running korvex-statd servers from several concurrent
// clients and prints the throughput; or, with --burst, opens N connections at once, each posting one
// report, and prints the worst time a client waited for its answer. For measured runs only
// (bench/statd_measure.sh), never a test.
//   statd_load PORT[,PORT...] [CLIENTS=8] [REPORTS=2000]   clients spread over the ports in turn
//   statd_load --burst N PORT[,PORT...]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<int> portsOf(const std::string& list) {
  std::vector<int> ports;
  std::stringstream in(list);
  for (std::string p; std::getline(in, p, ',');) ports.push_back(std::stoi(p));
  return ports;
}

std::string reportBody(const std::string& id, const std::string& stat, int i) {
  return "id=" + id + "&stat=" + stat + "&start=0&min=-12&max=30&finish=" + std::to_string(i % 50 - 25) +
         "&graph=0%3E-12%3E30%3E&debug=report%20" + std::to_string(i) + "&ver=Qm7tW";
}

// Time-outs, and TCP_NODELAY as libcurl (the players' client) sets it.
void configure(httplib::Client& client) {
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  client.set_tcp_nodelay(true);
}

bool accepted(httplib::Client& client, const std::string& body) {
  auto r = client.Post("/kx/gr17tramniUTF.php", body, "application/x-www-form-urlencoded");
  return r && r->status == 200;
}

int burst(int n, const std::vector<int>& ports) {
  std::mutex m;
  std::condition_variable go;
  bool started = false;
  std::atomic<int> ok{0};
  std::vector<double> waited(static_cast<std::size_t>(n), 0.0);
  std::vector<std::thread> threads;
  for (int c = 0; c < n; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(c) % ports.size()]);
      configure(client);
      {
        std::unique_lock lock(m);
        go.wait(lock, [&] { return started; });
      }
      const auto t0 = Clock::now();
      const bool answered = accepted(client, reportBody("Burst" + std::to_string(c), "7%3E", c));
      waited[static_cast<std::size_t>(c)] = std::chrono::duration<double>(Clock::now() - t0).count();
      if (answered) ++ok;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every thread at the gate
  {
    std::lock_guard lock(m);
    started = true;
  }
  go.notify_all();
  for (auto& t : threads) t.join();
  std::printf("burst of %d connections: accepted %d, worst %.3f s\n", n, ok.load(),
              *std::max_element(waited.begin(), waited.end()));
  return ok.load() == n ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::string(argv[1]) == "--burst" && argc < 4)) {
    std::fprintf(stderr,
                 "usage: statd_load PORT[,PORT...] [CLIENTS] [REPORTS]\n"
                 "       statd_load --burst N PORT[,PORT...]\n");
    return 2;
  }
  if (std::string(argv[1]) == "--burst") return burst(std::stoi(argv[2]), portsOf(argv[3]));
  const std::vector<int> ports = portsOf(argv[1]);
  const int clients = argc > 2 ? std::stoi(argv[2]) : 8;
  const int reports = argc > 3 ? std::stoi(argv[3]) : 2000;
  // KEEP_ALIVE=1: each client keeps its connection (as a proxy in front does); else a connection
  // per report, as players' programs post.
  const char* keep = std::getenv("KEEP_ALIVE");
  const bool keepAlive = keep != nullptr && std::string(keep) == "1";
  std::atomic<int> next{0}, ok{0}, failed{0};
  const auto t0 = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(c) % ports.size()]);
      configure(client);
      client.set_keep_alive(keepAlive);
      std::string stat;
      for (int i; (i = next++) < reports;) {
        stat += std::to_string(i % 37) + "%3E";
        if (accepted(client, reportBody("LoadClient" + std::to_string(c), stat, i))) {
          ++ok;
        } else {
          ++failed;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%s, servers %zu, clients %d, reports %d, accepted %d, failed %d, %.3f s, %.0f reports/s\n",
              keepAlive ? "kept connections" : "a connection per report", ports.size(), clients, reports,
              ok.load(), failed.load(), s, ok.load() / s);
  return failed.load() == 0 ? 0 : 1;
}
