// Sections: helpers (case-insensitive names, polling reads and writes) · Server set-up and bind ·
// the accept loop and the workers · one connection, one request · answers.
#include "http_server.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace korvex::statd::http {

namespace {

using Clock = std::chrono::steady_clock;

// The sizes are compared first, so std::equal cannot read past the end of b. The casts are needed
// because tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns a view into the caller's text, so the result must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A status missing from this list is still sent, with "Unknown" as its phrase.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

// Closed means the peer ended its sending side; Stopped comes only from waits that a stop may
// interrupt.
enum class Io { Ok, Closed, TimedOut, Stopped, Failed };

// Waits until `s` is ready for `wanted` (net::kReadable or net::kWritable) or the deadline
// passes; the wake pair ends the wait when `stoppable` (a connection idle between requests gives
// way to a stop; one mid-request does not).
Io waitFor(net::Socket s, short wanted, Clock::time_point deadline, net::Socket wakeWaiter, bool stoppable) {
  for (;;) {
    // The cast drops fractions, so less than a millisecond left counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Io::TimedOut;
    net::Watch w[2] = {{s, wanted}, {wakeWaiter, net::kReadable}};
    // A count of 1 leaves the wake socket out of the wait. Each wait lasts a second at most, so
    // 2500 ms left becomes waits of 1000, 1000 and about 500.
    const int n = net::waitAny(w, stoppable ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0) {
      if (net::lastFailure() == net::Failure::Interrupted) continue;
      return Io::Failed;
    }
    // Tested before the client's socket, so a stop wins when both are ready.
    if (stoppable && (w[1].seen & net::kReadable) != 0) return Io::Stopped;
    // Errors and hang-ups count as ready too; the read or write that follows finds out which it
    // was.
    if (w[0].seen != 0) return Io::Ok;
  }
}

// Reads what is there (at least one byte) into `buffer`.
Io readSome(net::Socket s, std::string& buffer, Clock::time_point deadline, net::Socket wakeWaiter, bool stoppable) {
  const Io ready = waitFor(s, net::kReadable, deadline, wakeWaiter, stoppable);
  if (ready != Io::Ok) return ready;
  char chunk[16 * 1024];
  for (;;) {
    const std::ptrdiff_t n = net::receiveSome(s, chunk, sizeof chunk);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      return Io::Ok;
    }
    if (n == 0) return Io::Closed;
    const net::Failure why = net::lastFailure();
    if (why == net::Failure::Interrupted) continue;
    // The socket was reported ready but had nothing to read, so the wait starts again under the
    // same deadline.
    if (why == net::Failure::WouldBlock) return readSome(s, buffer, deadline, wakeWaiter, stoppable);
    return Io::Failed;
  }
}

// Writes all of `data`. A peer that has only shut its sending side still reads: only a failed
// send ends the answer.
bool writeAll(net::Socket s, std::string_view data, Clock::time_point deadline) {
  // Sends first and waits only when the socket takes no more. A partial send shortens `data`, and
  // the loop goes on with the rest.
  while (!data.empty()) {
    const std::ptrdiff_t n = net::sendSome(s, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A send of 0 bytes sets no error to look up, so it is treated as a failure instead of being
    // tried forever.
    const net::Failure why = n < 0 ? net::lastFailure() : net::Failure::Other;
    if (why == net::Failure::Interrupted) continue;
    if (why == net::Failure::WouldBlock) {
      // Not stoppable: a stop lets an answer under way finish, within its deadline.
      if (waitFor(s, net::kWritable, deadline, net::kNoSocket, false) != Io::Ok) return false;
      continue;
    }
    return false;
  }
  return true;
}

void defaultErrorPage(Response& res, int status, const std::string& message) {
  res.status = status;
  res.contentType = "text/plain; charset=utf-8";
  res.body = message + "\n";
}

}  // namespace

// The first match wins, and a missing header looks the same as an empty one. Code that cares about
// repeats walks `headers` itself.
std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (sameName(k, name)) return v;
  }
  return {};
}

bool Response::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

// --- Set-up and bind ---------------------------------------------------------------------------

Server::Server(Limits limits) : limits_(limits), errorPage_(defaultErrorPage), wake_(net::makeWakePair()) {}

// stop() only signals, so run() must have returned before the server is destroyed. The listening
// socket is still open here only if run() did not get to close it.
Server::~Server() {
  stop();
  if (listen_ != net::kNoSocket) net::closeSocket(listen_);
  net::closeWakePair(wake_);
}

// A second handler for the same method and path replaces the first. Workers look routes up without
// a lock, so routes must be set before run().
void Server::route(std::string method, std::string path, Handler handler) {
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

// Returns the port that listenOn reports, or -1; on failure listen_ stays as it was.
int Server::bind(const std::string& host, int port) {
  int bound = -1;
  const net::Socket s = net::listenOn(host, port, bound);
  if (s == net::kNoSocket) return -1;
  listen_ = s;
  return bound;
}

// --- The accept loop and the workers ----------------------------------------------------------

void Server::stop() {
  stopping_ = true;
  net::wake(wake_);
}

// Occupies the calling thread as the acceptor until a stop or a failed wait, then joins the
// workers and closes what is left.
void Server::run() {
  if (listen_ == net::kNoSocket) throw std::runtime_error("the server is not bound");
  if (stopping_) return;
  running_ = true;
  for (int i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { workerLoop(); });
  while (!stopping_) {
    net::Watch w[2] = {{listen_, net::kReadable}, {wake_.waiter, net::kReadable}};
    // The limit of 1000 ms makes the loop look at stopping_ every second even without a wake.
    const int n = net::waitAny(w, 2, 1000);
    if (n < 0 && net::lastFailure() != net::Failure::Interrupted) break;
    if (stopping_ || (w[1].seen & net::kReadable) != 0) break;
    if ((w[0].seen & net::kReadable) == 0) continue;
    const net::Socket s = net::acceptClient(listen_);
    if (s == net::kNoSocket) continue;  // the client gave up already, or out of descriptors for a moment
    {
      std::lock_guard<std::mutex> lock(m_);
      pending_.push_back(s);
    }
    // Notified after the lock is released, so the woken worker does not run straight into a held
    // mutex.
    cv_.notify_one();
  }
  // No new connections; the workers finish the requests in hand and close idle connections.
  net::closeSocket(listen_);
  // Cleared so that the destructor does not close the same descriptor again.
  listen_ = net::kNoSocket;
  cv_.notify_all();
  for (auto& w : workers_) w.join();
  workers_.clear();
  // The workers are joined, so pending_ needs no lock here.
  for (net::Socket s : pending_) net::closeSocket(s);
  pending_.clear();
  running_ = false;
}

// A worker stays with one connection until it ends, so connections beyond the number of workers
// wait in pending_.
void Server::workerLoop() {
  for (;;) {
    net::Socket s = net::kNoSocket;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      // Sockets still queued at a stop are taken out first; serve() returns at once for them and
      // they are closed.
      if (pending_.empty()) return;  // stopping
      s = pending_.front();
      pending_.pop_front();
    }
    serve(s);
    net::closeSocket(s);
  }
}

// --- One connection, one request --------------------------------------------------------------

void Server::serve(net::Socket s) {
  // Lives as long as the connection, because a read may bring in the start of the next request,
  // which serveOne() leaves here.
  std::string buffer;
  bool keepAlive = true;
  for (int n = 0; keepAlive && n < limits_.keepAliveMax && !stopping_; ++n) {
    if (!serveOne(s, buffer, n == 0, keepAlive)) return;
    if (n + 1 == limits_.keepAliveMax) keepAlive = false;
  }
}

// Reads one request from `buffer` and the socket and answers it; false when the connection ends.
bool Server::serveOne(net::Socket s, std::string& buffer, bool first, bool& keepAlive) {
  // Sends the response and tells whether the connection goes on. keepAlive is set first because
  // the Connection header must say the same as serve() will do.
  auto answer = [&](Response& res, bool keep) {
    keepAlive = keep && !stopping_;
    std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reason(res.status) + "\r\n";
    if (!res.body.empty() || res.status != 200) head += "Content-Type: " + res.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& [k, v] : res.headers) head += k + ": " + v + "\r\n";
    head += "\r\n";
    // One deadline covers head and body together.
    const auto deadline = Clock::now() + limits_.writeTimeout;
    return writeAll(s, head, deadline) && writeAll(s, res.body, deadline) && keepAlive;
  };
  // Closes after every refusal, since past a request that was not read properly the start of the
  // next one is unknown.
  auto refuse = [&](int status, const std::string& message) {
    Response res;
    errorPage_(res, status, message);
    answer(res, false);
    return false;
  };

  // The head: request line and headers, up to the blank line.
  const auto headDeadline = Clock::now() + (first ? limits_.readTimeout : limits_.keepAliveIdle);
  std::size_t end = std::string::npos;
  // The deadline is fixed before the loop, so a client sending byte by byte does not extend it.
  // The limits are tested before each read, so the buffer can pass them by one chunk at most.
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > limits_.maxHeaderBytes) return refuse(431, "request headers too large");
    const std::size_t lineEnd = buffer.find("\r\n");
    if ((lineEnd == std::string::npos ? buffer.size() : lineEnd) > limits_.maxRequestLine) {
      return refuse(414, "request line too long");
    }
    // Between requests a stop closes the connection; once a request has begun it is read on.
    const Io io = readSome(s, buffer, headDeadline, wake_.waiter, buffer.empty());
    // A timeout with an empty buffer is just an idle connection and ends without an answer.
    if (io == Io::TimedOut && !buffer.empty()) return refuse(408, "request not complete in time");
    if (io != Io::Ok) return false;
  }
  // Catches a head that arrived whole, blank line included, before the loop could test its size.
  if (end > limits_.maxHeaderBytes) return refuse(431, "request headers too large");
  const std::string head = buffer.substr(0, end);
  // The 4 skips the blank line's \r\n\r\n; what stays is the body and perhaps the next request.
  buffer.erase(0, end + 4);

  Request req;
  std::string_view rest = head;
  const std::size_t lineEnd = rest.find("\r\n");
  const std::string_view line = rest.substr(0, lineEnd);
  rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);
  if (line.size() > limits_.maxRequestLine) return refuse(414, "request line too long");
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two single blanks are required. "GET /a HTTP/1.1" has sp1 = 3 and sp2 = 6, so the
  // target is the 2 characters from 4; a double blank makes sp2 == sp1 + 1 and is refused.
  if (sp1 == 0 || sp2 == std::string_view::npos || sp2 == sp1 + 1 || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return refuse(400, "bad request line");
  }
  req.method = std::string(line.substr(0, sp1));
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    return version.rfind("HTTP/", 0) == 0 ? refuse(505, "HTTP version not supported") : refuse(400, "bad request line");
  }
  if (target.empty() || target.front() != '/') return refuse(400, "bad request target");
  // Routes match without the query, which is dropped here; percent escapes stay as sent.
  req.path = std::string(target.substr(0, target.find('?')));
  for (char c : head) {
    if (c == '\0') return refuse(400, "a NUL byte in the request head");
  }
  while (!rest.empty()) {
    const std::size_t e = rest.find("\r\n");
    const std::string_view h = rest.substr(0, e);
    rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
    const std::size_t colon = h.find(':');
    // A leading blank would continue the previous header line; such folded lines are refused.
    if (colon == 0 || colon == std::string_view::npos || h.front() == ' ' || h.front() == '\t') {
      return refuse(400, "bad header line");
    }
    const std::string_view name = h.substr(0, colon);
    if (name.find_first_of(" \t") != std::string_view::npos) return refuse(400, "bad header name");
    if (req.headers.size() >= limits_.maxHeaders) return refuse(431, "too many request headers");
    req.headers.emplace_back(std::string(name), std::string(trim(h.substr(colon + 1))));
  }

  const std::string connection = req.header("Connection");
  // HTTP/1.1 keeps the connection unless told "close"; HTTP/1.0 closes it unless told
  // "keep-alive".
  bool keep = version == "HTTP/1.1" ? !sameName(connection, "close") : sameName(connection, "keep-alive");

  // Without a known length, the body's bytes would be taken for the next request.
  if (!req.header("Transfer-Encoding").empty()) return refuse(501, "only Content-Length bodies are accepted");
  std::size_t length = 0;
  int lengths = 0;
  for (const auto& [k, v] : req.headers) {
    if (!sameName(k, "Content-Length")) continue;
    std::size_t n = 0;
    const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must be digits, so "12a" and "-1" fail. Repeats must agree: 5 and 5 pass, 5
    // and 6 are refused. `lengths` is counted because 0 is a valid length.
    if (ec != std::errc() || p != v.data() + v.size() || v.empty() || (lengths > 0 && n != length)) {
      return refuse(400, "bad Content-Length");
    }
    length = n;
    ++lengths;
  }
  const auto bodyDeadline = Clock::now() + limits_.readTimeout;
  if (length > limits_.maxBody) {
    // Read and drop what the client sends (within reason) so it gets to read the refusal.
    std::size_t dropped = buffer.size();
    buffer.clear();
    // Bytes read along with the head already count as dropped. A failed read ends the dropping,
    // but the refusal is still tried.
    while (dropped < length && dropped < limits_.maxDrain) {
      if (readSome(s, buffer, bodyDeadline, wake_.waiter, false) != Io::Ok) break;
      dropped += buffer.size();
      buffer.clear();
    }
    // The shift by 20 turns bytes into whole MiB: 8388608 gives 8.
    return refuse(413, "request body larger than " + std::to_string(limits_.maxBody >> 20) + " MiB");
  }
  while (buffer.size() < length) {
    const Io io = readSome(s, buffer, bodyDeadline, wake_.waiter, false);
    if (io == Io::TimedOut) return refuse(408, "request body not complete in time");
    if (io != Io::Ok) return false;
  }
  req.body = buffer.substr(0, length);
  // Bytes past the body belong to the next request and stay for the next call.
  buffer.erase(0, length);

  Response res;
  dispatch(req, res);
  return answer(res, keep);
}

// --- Answers -------------------------------------------------------------------------------------

void Server::dispatch(const Request& req, Response& res) {
  const auto it = routes_.find({req.method, req.path});
  if (it == routes_.end()) {
    errorPage_(res, 404, "not found");
    return;
  }
  try {
    it->second(req, res);
  } catch (const std::exception& e) {
    // Drops whatever the handler had filled in before it threw, so no half-made headers or body go
    // out with the error.
    res = Response{};
    errorPage_(res, 500, std::string("internal error: ") + e.what());
  } catch (...) {
    res = Response{};
    errorPage_(res, 500, "internal error");
  }
}

}  // namespace korvex::statd::http
