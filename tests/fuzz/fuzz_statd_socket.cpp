// Fuzz target: korvex-statd over a socket. The bytes go to the server as they are (a request of
// any shape, cut anywhere), the client half-closes and reads whatever comes back. Whatever the
// bytes, an answer is an HTTP/1.1 status line, nothing answers 500, and the server goes on
// answering a well-formed request afterwards.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "statd/stat_server.h"

namespace {

using korvex::statd::StatServer;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "statd socket fuzz: %s (%s)\n", what, std::strerror(errno));
    std::abort();
  }
}

StatServer& server() {
  static StatServer* s = [] {
    const std::string db = "/tmp/korvex_fuzz_statd_socket_" + std::to_string(::getpid()) + ".db";
    auto* made = new StatServer({.bind = "127.0.0.1", .port = 0, .db = db, .currentVersion = "v 1"});
    made->start();
    return made;
  }();
  return *s;
}

// Sends `bytes` on a new connection, half-closes it and returns all the server sends back. The
// socket is closed with a reset: a TIME_WAIT per run would use up the loopback's ephemeral ports
// within a minute or two of fuzzing, and connect() would then fail for the fuzzer's sake.
std::string exchange(int port, const std::uint8_t* bytes, std::size_t size) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  check(sock >= 0, "no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // libFuzzer's timer signals interrupt system calls now and then: those are tried again.
  int connected = ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (connected != 0 && errno == EINTR) {
    pollfd p{sock, POLLOUT, 0};
    while (::poll(&p, 1, 5000) < 0 && errno == EINTR) {
    }
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length);
    connected = error == 0 ? 0 : -1;
    errno = error;
  }
  check(connected == 0, "the server refused a connection");
  timeval timeout{.tv_sec = 5, .tv_usec = 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(sock, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the server closed early: it may refuse a request before reading it all
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(sock, SHUT_WR);
  // Read until the server closes, or until it has been silent for a while: a half-close that
  // arrives with the request's last bytes is seen by the server's epoll loop only at its time-out
  // (10 s), so a request it still waits on, or a kept connection after an answer, is not closed
  // before that. Waiting it out on every input would leave the fuzzer a few runs a minute.
  timeval quiet{.tv_sec = 0, .tv_usec = 300000};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
  std::string answer;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  const linger reset{.l_onoff = 1, .l_linger = 0};
  setsockopt(sock, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(sock);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StatServer& s = server();
  const std::string answer = exchange(s.port(), data, size);
  if (!answer.empty()) {
    check(answer.rfind("HTTP/1.1 ", 0) == 0, "an answer that is not HTTP/1.1");
    check(answer.rfind("HTTP/1.1 500", 0) != 0, "a request answered 500");
  }
  static const std::string kAlive = "GET /kx/sessions HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  const std::string alive =
      exchange(s.port(), reinterpret_cast<const std::uint8_t*>(kAlive.data()), kAlive.size());
  check(alive.rfind("HTTP/1.1 200 ", 0) == 0, "the server stopped answering");
  return 0;
}
