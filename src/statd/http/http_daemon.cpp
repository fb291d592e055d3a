// Sections: the address · the library's callbacks (one request's exchange, its answer, the log) ·
// the server's set-up, run and stop.
#include "http_daemon.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <microhttpd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvex::statd::http {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A numeric address (IPv4 or IPv6) and port as a socket address; false when it is not one.
bool socketAddress(const std::string& host, int port, sockaddr_storage& out, socklen_t& length) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
    return false;
  std::memcpy(&out, found->ai_addr, found->ai_addrlen);
  length = static_cast<socklen_t>(found->ai_addrlen);
  ::freeaddrinfo(found);
  return true;
}

}  // namespace

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (sameName(k, name)) return v;
  }
  return {};
}

const std::string* Request::queryValue(std::string_view name) const {
  for (const auto& [k, v] : query) {
    if (k == name) return &v;
  }
  return nullptr;
}

// --- The library's callbacks ---------------------------------------------------------------------

// One request from its head to its answer: what was read, and the refusal decided on the way.
struct Server::Exchange {
  Request request;
  int refusal = 0;  // a status to refuse with once the body is read, 0 while the request is fine
  std::string why;
  std::size_t received = 0;  // body bytes, kept or dropped
};

namespace {

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<Request*>(cls)->headers.emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
  return MHD_YES;
}

MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<Request*>(cls)->query.emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
  return MHD_YES;
}

MHD_Result answer(MHD_Connection* connection, const Response& res, bool close) {
  MHD_Response* r = MHD_create_response_from_buffer(res.body.size(), const_cast<char*>(res.body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (r == nullptr) return MHD_NO;
  if (!res.body.empty() || res.status != 200)
    MHD_add_response_header(r, "Content-Type", res.contentType.c_str());
  for (const auto& [k, v] : res.headers) MHD_add_response_header(r, k.c_str(), v.c_str());
  // The library keeps an HTTP/1.1 connection open without saying so; the answer says it, as the
  // client may be one that reads the header to decide.
  MHD_add_response_header(r, "Connection", close ? "close" : "keep-alive");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(res.status), r);
  MHD_destroy_response(r);
  return queued;
}

MHD_Result refuse(Server& server, MHD_Connection* connection, const Server::Exchange& x) {
  Response res;
  server.errorPage()(res, x.refusal, x.why);
  return answer(connection, res, true);
}

// What the head says that is refused before any of the body is read: the version, the target's
// length, the headers' number and size, and the body's framing (Content-Length bodies only, one
// length, within the limit).
void checkHead(const Limits& limits, const char* version, const char* url, Server::Exchange& x) {
  auto refuseWith = [&x](int status, std::string why) {
    x.refusal = status;
    x.why = std::move(why);
  };
  const std::string_view v = version != nullptr ? version : "";
  if (v != "HTTP/1.1" && v != "HTTP/1.0") {
    return v.rfind("HTTP/", 0) == 0 ? refuseWith(505, "HTTP version not supported")
                                    : refuseWith(400, "bad request line");
  }
  if (std::strlen(url) > limits.maxTarget) return refuseWith(414, "request line too long");
  if (v == "HTTP/1.1" && !std::any_of(x.request.headers.begin(), x.request.headers.end(),
                                      [](const auto& h) { return sameName(h.first, "Host"); })) {
    return refuseWith(400, "an HTTP/1.1 request without a Host header");
  }
  const auto& headers = x.request.headers;
  if (headers.size() > limits.maxHeaders) return refuseWith(431, "too many request headers");
  std::size_t bytes = 0;
  for (const auto& [k, val] : headers) bytes += k.size() + val.size() + 4;
  if (bytes > limits.maxHeaderBytes) return refuseWith(431, "request headers too large");
  if (!x.request.header("Transfer-Encoding").empty())
    return refuseWith(501, "only Content-Length bodies are accepted");
  std::size_t length = 0;
  int lengths = 0;
  for (const auto& [k, val] : headers) {
    if (!sameName(k, "Content-Length")) continue;
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(val.data(), val.data() + val.size(), n);
    if (val.empty() || ec != std::errc() || end != val.data() + val.size() || (lengths > 0 && n != length)) {
      return refuseWith(400, "bad Content-Length");
    }
    length = n;
    ++lengths;
  }
  if (length > limits.maxBody) {
    return refuseWith(413, "request body larger than " + std::to_string(limits.maxBody >> 20) + " MiB");
  }
}

// The library calls this first once the head is read, then with each piece of the body, then
// once more with nothing (the body is whole): the answer is queued then.
MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char* version, const char* uploadData, std::size_t* uploadSize, void** state) {
  Server& server = *static_cast<Server*>(cls);
  auto* x = static_cast<Server::Exchange*>(*state);
  if (x == nullptr) {
    x = new Server::Exchange;
    *state = x;
    server.requestBegins();
    x->request.method = method != nullptr ? method : "";
    x->request.path = url != nullptr ? url : "";
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &x->request);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &x->request);
    checkHead(server.limits(), version, x->request.path.c_str(), *x);
    return MHD_YES;
  }
  const Limits& limits = server.limits();
  if (*uploadSize > 0) {
    x->received += *uploadSize;
    if (x->refusal == 0 && x->request.body.size() + *uploadSize > limits.maxBody) {
      x->refusal = 413;
      x->why = "request body larger than " + std::to_string(limits.maxBody >> 20) + " MiB";
      x->request.body.clear();
    }
    if (x->refusal == 0) x->request.body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    // Past the bound of what is read only to be dropped: refuse now and close.
    if (x->refusal != 0 && x->received > limits.maxDrain) return refuse(server, connection, *x);
    return MHD_YES;
  }
  if (x->refusal != 0) return refuse(server, connection, *x);
  Response res;
  server.dispatch(x->request, res);
  return answer(connection, res, false);
}

void onRequestEnded(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  auto* x = static_cast<Server::Exchange*>(*state);
  if (x == nullptr) return;
  delete x;
  *state = nullptr;
  static_cast<Server*>(cls)->requestEnds();
}

// The library's own messages are kept for a failed start only; what clients do wrong is not logged.
void onLibraryMessage(void* cls, const char* format, va_list args) {
#ifdef _WIN32
  const bool inUse = ::WSAGetLastError() == WSAEADDRINUSE;
#else
  const bool inUse = errno == EADDRINUSE;
#endif
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  static_cast<Server*>(cls)->noteLibraryMessage(std::move(s), inUse);
}

}  // namespace

// --- The server ------------------------------------------------------------------------------------

Server::Server(Limits limits)
    : limits_(limits), errorPage_([](Response& res, int status, const std::string& message) {
        res.status = status;
        res.body = message + "\n";
      }) {
  // A handler spends most of its time waiting for the database's commit, which the reports of
  // several handlers share: several threads per processor keep the processors and the commits busy.
  if (limits_.threads == 0) limits_.threads = std::max(4u, 4 * std::thread::hardware_concurrency());
#ifdef _WIN32
  // getaddrinfo needs Winsock started; the library starts it again for itself.
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
}

Server::~Server() {
  stop();
  windDown();
#ifdef _WIN32
  ::WSACleanup();
#endif
}

void Server::route(std::string method, std::string path, Handler handler) {
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void Server::noteLibraryMessage(std::string text, bool addressInUse) {
  std::lock_guard lock(m_);
  libraryMessage_ = std::move(text);
  addressInUse_ = addressInUse_ || addressInUse;
}

int Server::bind(const std::string& host, int port) {
  const std::string where = port == 0 ? host : host + ":" + std::to_string(port);
  sockaddr_storage address{};
  socklen_t length = 0;
  if (!socketAddress(host, port, address, length)) {
    throw std::runtime_error("cannot listen on " + where + ": not a numeric IPv4 or IPv6 address");
  }
  // ITC: a stop can quiesce the listener while the pool's threads poll.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG;
#ifdef __linux__
  flags |= MHD_USE_EPOLL;
#else
  flags |= MHD_USE_AUTO;
#endif
  if (address.ss_family == AF_INET6) flags |= MHD_USE_DUAL_STACK;
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_SOCK_ADDR, 0, &address},
      {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(limits_.threads), nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, SOMAXCONN, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits_.connectionMemory), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(limits_.connections), nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits_.connectionsPerAddress), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(limits_.timeout.count()), nullptr},
      // The library's strict mode refuses an HTTP/1.1 request without Host before the server sees
      // what else is wrong with it; checkHead applies that rule after the request line's own.
      {MHD_OPTION_STRICT_FOR_CLIENT, 0, nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&onRequestEnded), this},
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&onLibraryMessage), this},
  };
#ifdef _WIN32
  // SO_EXCLUSIVEADDRUSE: while it listens, no other socket may take the port over. (On Linux the
  // library's default, SO_REUSEADDR without SO_REUSEPORT, already refuses a second listener and
  // lets a restart bind beside connections still in TIME_WAIT.)
  options.push_back({MHD_OPTION_LISTENING_ADDRESS_REUSE, 0, nullptr});
#endif
  options.push_back({MHD_OPTION_END, 0, nullptr});
  daemon_ = MHD_start_daemon(flags, static_cast<std::uint16_t>(port), nullptr, nullptr, &onRequest, this,
                             MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
  if (daemon_ == nullptr) {
    std::lock_guard lock(m_);
    const std::string why = addressInUse_ ? "another process already listens on port " + std::to_string(port)
                            : !libraryMessage_.empty() ? libraryMessage_
                                                       : "the address is not available";
    throw std::runtime_error("cannot listen on " + where + ": " + why);
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  return info != nullptr ? info->port : port;
}

void Server::run() {
  std::unique_lock lock(m_);
  running_ = true;
  cv_.wait(lock, [this] { return stopping_; });
  lock.unlock();
  windDown();
  running_ = false;
}

void Server::stop() {
  {
    std::lock_guard lock(m_);
    stopping_ = true;
  }
  cv_.notify_all();
}

void Server::requestEnds() {
  {
    std::lock_guard lock(m_);
    --inFlight_;
  }
  cv_.notify_all();
}

// New connections are no longer taken; requests being answered get their answers (for at most the
// connection time-out), then every connection is closed and the threads end.
void Server::windDown() {
  if (daemon_ == nullptr) return;
  const MHD_socket listener = MHD_quiesce_daemon(daemon_);
  {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, limits_.timeout, [this] { return inFlight_ <= 0; });
  }
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  if (listener != MHD_INVALID_SOCKET) {
#ifdef _WIN32
    ::closesocket(listener);
#else
    ::close(listener);
#endif
  }
}

void Server::routePrefix(std::string method, std::string prefix, Handler handler) {
  prefixRoutes_[{std::move(method), std::move(prefix)}] = std::move(handler);
}

void Server::dispatch(const Request& req, Response& res) {
  const Handler* handler = nullptr;
  // HEAD is answered as GET: the library sends the head alone.
  const std::string method = req.method == "HEAD" ? "GET" : req.method;
  if (const auto it = routes_.find({method, req.path}); it != routes_.end()) {
    handler = &it->second;
  } else {
    std::size_t longest = 0;
    for (const auto& [key, h] : prefixRoutes_) {
      if (key.first == method && req.path.rfind(key.second, 0) == 0 && key.second.size() >= longest) {
        longest = key.second.size();
        handler = &h;
      }
    }
  }
  if (handler == nullptr) {
    errorPage_(res, 404, "not found");
    return;
  }
  try {
    (*handler)(req, res);
  } catch (const std::exception& e) {
    res = Response{};
    errorPage_(res, 500, std::string("internal error: ") + e.what());
  } catch (...) {
    res = Response{};
    errorPage_(res, 500, "internal error");
  }
}

}  // namespace korvex::statd::http
