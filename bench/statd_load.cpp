// statd_load: posts session reports to a running korvex-statd from several concurrent clients
// and prints the throughput. For measured runs only (bench/statd_measure.sh), never a test.
//   statd_load PORT [CLIENTS=8] [REPORTS=2000]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: statd_load PORT [CLIENTS] [REPORTS]\n");
    return 2;
  }
  const int port = std::stoi(argv[1]);
  const int clients = argc > 2 ? std::stoi(argv[2]) : 8;
  const int reports = argc > 3 ? std::stoi(argv[3]) : 2000;
  std::atomic<int> next{0}, ok{0}, failed{0};
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(5);
      client.set_read_timeout(10);
      std::string stat;
      for (int i; (i = next++) < reports;) {
        stat += std::to_string(i % 37) + "%3E";
        const std::string body = "id=LoadClient" + std::to_string(c) + "&stat=" + stat +
                                 "&start=0&min=-12&max=30&finish=" + std::to_string(i % 50 - 25) +
                                 "&graph=0%3E-12%3E30%3E&debug=report%20" + std::to_string(i) + "&ver=Qm7tW";
        auto r = client.Post("/kx/gr17tramniUTF.php", body, "application/x-www-form-urlencoded");
        if (r && r->status == 200) {
          ++ok;
        } else {
          ++failed;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("clients %d, reports %d, accepted %d, failed %d, %.3f s, %.0f reports/s\n", clients, reports,
              ok.load(), failed.load(), s, ok.load() / s);
  return failed.load() == 0 ? 0 : 1;
}
