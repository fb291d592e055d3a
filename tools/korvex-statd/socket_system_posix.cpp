// The statd sockets on Linux: POSIX sockets and poll(); the wake pair is a pipe. Every descriptor
// is close-on-exec; send() uses MSG_NOSIGNAL, so a peer gone away is an error, not a SIGPIPE.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "socket_system.h"

namespace korvex::statd::net {

Socket listenOn(const std::string& host, int port, int& boundPort) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    errno = EADDRNOTAVAIL;
    return kNoSocket;
  }
  int err = EADDRNOTAVAIL;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // SO_REUSEADDR only: with SO_REUSEPORT a second server on the same port would start
    // "listening" too and the kernel would split the reports between two databases.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The system's full backlog (net.core.somaxconn): a burst of clients must not overflow it.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
      sockaddr_storage bound{};
      socklen_t len = sizeof bound;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
      boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
      ::freeaddrinfo(found);
      return fd;
    }
    err = errno;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  errno = err;
  return kNoSocket;
}

Socket acceptClient(Socket listener) {
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return kNoSocket;
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

int waitAny(Watch* watches, std::size_t count, int timeoutMs) {
  pollfd p[kMaxWatches];
  if (count > kMaxWatches) {
    errno = EINVAL;
    return -1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    p[i] = {watches[i].socket, static_cast<short>(watches[i].wanted == kWritable ? POLLOUT : POLLIN), 0};
  }
  const int n = ::poll(p, count, timeoutMs);
  for (std::size_t i = 0; i < count; ++i) {
    const short r = n > 0 ? p[i].revents : 0;
    watches[i].seen =
        static_cast<short>(((r & POLLIN) != 0 ? kReadable : 0) | ((r & POLLOUT) != 0 ? kWritable : 0) |
                           ((r & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? kTrouble : 0));
  }
  return n;
}

std::ptrdiff_t receiveSome(Socket s, char* into, std::size_t size) {
  return ::recv(s, into, size, 0);
}

std::ptrdiff_t sendSome(Socket s, const char* data, std::size_t size) {
  return ::send(s, data, size, MSG_NOSIGNAL);
}

Failure lastFailure() {
  if (errno == EINTR) return Failure::Interrupted;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return Failure::WouldBlock;
  return Failure::Other;
}

void closeSocket(Socket s) {
  ::close(s);
}

WakePair makeWakePair() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
  return {fds[0], fds[1]};
}

void wake(const WakePair& pair) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(pair.waker, &byte, 1);  // full pipe: already woken
}

void closeWakePair(WakePair& pair) {
  ::close(pair.waiter);
  ::close(pair.waker);
  pair = {};
}

}  // namespace korvex::statd::net
