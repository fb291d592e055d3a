/*
 * Serves one page and a small polling protocol over HTTP on loopback. The library's threads enter
 * through answer(), which unpacks the query and passes it to route(); the test's thread queues
 * results and reads back what was taken and pressed. Both sides meet in the result, time and press
 * lists, which one mutex guards.
 */
#include "page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <microhttpd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace korvex::e2e {

namespace {

MHD_Result answer(void* self, MHD_Connection* c, const char* url, const char*, const char*, const char*,
                  std::size_t*, void**) {
  const auto arg = [c](const char* name) {
    const char* v = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, name);
    return std::string(v != nullptr ? v : "");
  };
  const PageServer::Reply r =
      static_cast<PageServer*>(self)->route(url, arg("have"), arg("x"), arg("y"), arg("what"));
  // The body is copied because r dies when this function returns, possibly before the response is
  // sent.
  MHD_Response* response =
      MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(response, "Content-Type", r.type);
  // Polls with the same count share one URL, so a cached reply could hide a newly shown result.
  MHD_add_response_header(response, "Cache-Control", "no-store");
  const MHD_Result queued = MHD_queue_response(c, r.status, response);
  // Drops this function's reference; a queued response keeps its own.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

PageServer::PageServer(std::string page) : page_(std::move(page)) {
  // Port 0: the system picks a free one; loopback only.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION, 0, nullptr, nullptr,
                             &answer, this,
                             MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_END);
  if (daemon_ == nullptr) throw std::runtime_error("the page server cannot listen on 127.0.0.1");
  // Asked back from the daemon, since port 0 left the choice to the system.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : 0;
  if (port_ == 0) {
    // The destructor does not run when a constructor throws, so the daemon is stopped here.
    MHD_stop_daemon(daemon_);
    throw std::runtime_error("the page server did not say its port");
  }
}

PageServer::~PageServer() {
  // Stopping ends the server's threads before the members they use are destroyed.
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
}

std::string PageServer::url(const std::string& query) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?" + query;
}

void PageServer::show(int number) {
  std::lock_guard lock(mutex_);
  results_.push_back(number);
}

int PageServer::taken() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(takenAt_.size());
}

std::optional<std::chrono::steady_clock::time_point> PageServer::takenAt(std::size_t k) const {
  std::lock_guard lock(mutex_);
  if (k >= takenAt_.size()) return std::nullopt;
  return takenAt_[k];
}

std::vector<PagePress> PageServer::presses() const {
  std::lock_guard lock(mutex_);
  return presses_;
}

PageServer::Reply PageServer::route(const std::string& path, const std::string& have, const std::string& x,
                                    const std::string& y, const std::string& what) {
  // Needs no lock: page_ is not changed after construction.
  if (path == "/") return {200, page_, "text/html; charset=utf-8"};
  std::lock_guard lock(mutex_);
  if (path == "/next") {
    // The page says how many results it has; the next one when the test has shown it.
    const std::size_t k = std::strtoul(have.c_str(), nullptr, 10);
    if (k < results_.size()) {
      // Asking again for the same result returns it again but keeps the first time, so taken()
      // does not count it twice.
      if (k == takenAt_.size()) takenAt_.push_back(std::chrono::steady_clock::now());
      return {200, std::to_string(results_[k]), "text/plain"};
    }
    return {204, "", "text/plain"};
  }
  if (path == "/press") {
    presses_.push_back({std::atoi(x.c_str()), std::atoi(y.c_str()), what});
    return {204, "", "text/plain"};
  }
  return {404, "", "text/plain"};
}

}  // namespace korvex::e2e
