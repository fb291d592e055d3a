// The statistics server's HTTP/1.1 side, on GNU libmicrohttpd: its internal thread pool (epoll on
// Linux), the system's full listening backlog, a memory limit per connection, limits on
// connections in all and per client address, an inactivity time-out, and strict request parsing.
// On top of what the library checks, requests have limits on the target, the headers and the body
// (a body past its limit is read and dropped, up to a bound, so the client gets to read the 413),
// and a refused request closes its connection. The port is never shared with another server
// (SO_REUSEADDR and never SO_REUSEPORT on Linux, SO_EXCLUSIVEADDRUSE on Windows). stop() ends
// run() from any thread, even before run() began: requests being answered are finished first,
// idle connections are closed.
// It knows nothing of reports: StatServer installs the routes.
//
// src/statd/http/ is korvex-statd's outside: this server and the requests to stop the program
// (stop_requests.h). It includes nothing from the other parts of src/statd/ (store, dashboard,
// StatServer); they sit above it. Library korvex_statd_http (libmicrohttpd).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace korvex::statd::http {

struct Request {
  std::string method;
  std::string path;                                        // the target without its query, percent-decoded
  std::vector<std::pair<std::string, std::string>> query;  // its arguments, decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name (case-insensitive); empty when absent.
  std::string header(std::string_view name) const;
  // The first query argument of that name, when there is one.
  const std::string* queryValue(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  void setHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
};

using Handler = std::function<void(const Request&, Response&)>;

struct Limits {
  std::size_t maxTarget = 8 * 1024;        // the request target (414 past it)
  std::size_t maxHeaderBytes = 24 * 1024;  // the headers together (431 past it)
  std::size_t maxHeaders = 100;
  std::size_t maxBody = 1 << 20;
  std::size_t maxDrain = 16 << 20;  // an oversized body is read (and dropped) up to this before the 413
  // The library's buffers for one connection, the request's head among them: a head that does not
  // fit is refused by the library itself (414 or 431). Its default: a larger pool is mapped and
  // faulted in for every connection, which cost a connection per report a third of its speed.
  std::size_t connectionMemory = 32 * 1024;
  unsigned connections = 1024;
  unsigned connectionsPerAddress = 256;  // a proxy in front of several servers holds many
  std::chrono::seconds timeout{10};      // a connection with nothing sent or received this long is closed
  unsigned threads = 0;                  // 0: four per processor, at least 4
};

// The text of an error answer: the status and a short message; the server uses it for what it
// refuses itself (bad requests, unknown routes, oversized bodies, a handler that threw).
using ErrorPage = std::function<void(Response&, int status, const std::string& message)>;

class Server {
 public:
  explicit Server(Limits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Before bind(): the handler of an exact method and path.
  void route(std::string method, std::string path, Handler handler);
  // Before bind(): the handler of every path that starts with the prefix and has no exact route;
  // the longest prefix wins.
  void routePrefix(std::string method, std::string prefix, Handler handler);
  void setErrorPage(ErrorPage page) { errorPage_ = std::move(page); }

  // Listens on host:port (0: any free port) and starts the library's threads; returns the port.
  // Throws std::runtime_error naming the address and why, "another process already listens on
  // port N" when the port is taken.
  int bind(const std::string& host, int port);
  // Returns once stop() has been called and the server has wound down; at once when stop() came
  // first.
  void run();
  // Any thread, any number of times, before or during run().
  void stop();
  bool running() const { return running_.load(); }

  // The library's callbacks (plain functions in the implementation) reach the server through these.
  struct Exchange;
  void dispatch(const Request& req, Response& res);
  const Limits& limits() const { return limits_; }
  const ErrorPage& errorPage() const { return errorPage_; }
  void requestBegins() { ++inFlight_; }
  void requestEnds();
  void noteLibraryMessage(std::string text, bool addressInUse);

 private:
  void windDown();

  Limits limits_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::map<std::pair<std::string, std::string>, Handler> prefixRoutes_;
  ErrorPage errorPage_;
  MHD_Daemon* daemon_ = nullptr;
  std::atomic<bool> running_{false};
  std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::atomic<int> inFlight_{0};  // requests begun and not yet answered
  std::string libraryMessage_;    // the library's last complaint, for a failed bind
  bool addressInUse_ = false;
};

}  // namespace korvex::statd::http
