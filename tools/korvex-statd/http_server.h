// The statistics server's HTTP/1.1 side: one accept loop and a fixed set of worker threads, each
// serving one connection at a time. Requests have limits on the request line, the headers and the
// body (Content-Length bodies only), connections are kept alive for a few requests, every read
// and write has a time-out, and stop() ends the loop cleanly from any thread (even before run()
// began). It listens with the system's full backlog and never shares its port with another server
// (SO_REUSEADDR and never SO_REUSEPORT on Linux, SO_EXCLUSIVEADDRUSE on Windows), and a client
// that half-closes its socket after a whole request still gets its reply. The sockets are the
// system's, through socket_system.h.
// It knows nothing of reports: StatServer installs the routes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "socket_system.h"

namespace korvex::statd::http {

struct Request {
  std::string method;
  std::string path;  // the target without its query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name (case-insensitive); empty when absent.
  std::string header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  void setHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
  bool hasHeader(std::string_view name) const;
};

using Handler = std::function<void(const Request&, Response&)>;

struct Limits {
  std::size_t maxRequestLine = 8 * 1024;
  std::size_t maxHeaderBytes = 64 * 1024;  // request line and headers together
  std::size_t maxHeaders = 100;
  std::size_t maxBody = 1 << 20;
  std::size_t maxDrain = 16 << 20;  // an oversized body is read (and dropped) up to this before the 413
  std::chrono::milliseconds readTimeout{10000};
  std::chrono::milliseconds writeTimeout{10000};
  std::chrono::milliseconds keepAliveIdle{5000};
  int keepAliveMax = 100;  // requests on one connection
  int workers = 16;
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
  void setErrorPage(ErrorPage page) { errorPage_ = std::move(page); }

  // Binds and listens on host:port (0: any free port); returns the port. On failure returns -1
  // with errno set (EADDRINUSE when another socket listens there).
  int bind(const std::string& host, int port);
  // Accepts and serves until stop(); returns at once when stop() came first. Requests in progress
  // are finished before it returns.
  void run();
  // Any thread, any number of times, before or during run().
  void stop();
  bool running() const { return running_.load(); }

 private:
  void serve(net::Socket s);
  bool serveOne(net::Socket s, std::string& buffer, bool first, bool& keepAlive);
  void dispatch(const Request& req, Response& res);
  void workerLoop();

  Limits limits_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  ErrorPage errorPage_;
  net::Socket listen_ = net::kNoSocket;
  net::WakePair wake_;  // once woken, it ends every wait of the server
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<net::Socket> pending_;  // accepted connections waiting for a worker
  std::vector<std::thread> workers_;
};

}  // namespace korvex::statd::http
