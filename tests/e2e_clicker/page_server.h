// The browser tests' own web server on a free loopback port: it serves the casino page
// (casino_page.html), hands the page the results the test shows one at a time, and records every
// press the page reports. libmicrohttpd answers on its own thread; everything here is safe to call
// from the test's thread meanwhile.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace korvex::e2e {

// A press as the page saw it: the point in CSS pixels of the page and what lay under it ("cell 17",
// "chip 5", "repeat", "clear", "spin" or "nothing").
struct PagePress {
  int x = 0, y = 0;
  std::string what;
};

class PageServer {
 public:
  explicit PageServer(std::string page);  // the page's HTML; throws std::runtime_error when it cannot listen
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  std::string url(const std::string& query) const;  // the page's address, e.g. url("face=pop")
  void show(int number);                            // the next spin's result
  int taken() const;                                // how many results the page has taken
  // When the page took result k (0-based); nullopt while it has not.
  std::optional<std::chrono::steady_clock::time_point> takenAt(std::size_t k) const;
  std::vector<PagePress> presses() const;

  // One request: its status, body and type (called on the server's threads).
  struct Reply {
    unsigned status;
    std::string body;
    const char* type;
  };
  Reply route(const std::string& path, const std::string& have, const std::string& x, const std::string& y,
              const std::string& what);

 private:

  std::string page_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<int> results_;
  std::vector<std::chrono::steady_clock::time_point> takenAt_;
  std::vector<PagePress> presses_;
};

}  // namespace korvex::e2e
