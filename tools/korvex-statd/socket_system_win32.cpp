// The statd sockets on Windows: Winsock 2, started once on first use and left to the end of the
// process; WSAPoll for the waits. WSAPoll waits on sockets only, so the wake pair is two loopback
// TCP sockets connected to each other instead of a pipe. Windows has no SIGPIPE: a send to a
// peer gone away simply fails.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <type_traits>

#include "socket_system.h"

namespace korvex::statd::net {

static_assert(std::is_same_v<Socket, SOCKET>);
static_assert(kNoSocket == INVALID_SOCKET);

namespace {

// Winsock, started by the first call that makes a socket; false when it cannot be had.
bool started() {
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

// The errno of a Winsock error from listening: the causes a user can act on keep their meaning.
int errnoOf(int wsaError) {
  switch (wsaError) {
    case WSAEADDRINUSE:
      return EADDRINUSE;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAEACCES:
      return EACCES;
    case WSAEAFNOSUPPORT:
      return EAFNOSUPPORT;
    case WSAEMFILE:
      return EMFILE;
    case WSAENOBUFS:
      return ENOBUFS;
    default:
      return EIO;
  }
}

// A new socket that no child process inherits.
SOCKET openSocket(int family, int type, int protocol) {
  return ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool setNonBlocking(SOCKET s) {
  u_long on = 1;
  return ::ioctlsocket(s, static_cast<long>(FIONBIO), &on) == 0;
}

void setOption(SOCKET s, int level, int name, DWORD value) {
  ::setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

Socket listenOn(const std::string& host, int port, int& boundPort) {
  if (!started()) {
    errno = EIO;
    return kNoSocket;
  }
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
    const SOCKET s = openSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      err = errnoOf(::WSAGetLastError());
      continue;
    }
    // SO_EXCLUSIVEADDRUSE: while this socket listens no other may bind the port, whatever its own
    // options. (Windows' SO_REUSEADDR would let a second server take the port over.)
    setOption(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, TRUE);
    // An IPv6 address such as :: takes IPv4 clients too, as Linux's default has it.
    if (a->ai_family == AF_INET6) setOption(s, IPPROTO_IPV6, IPV6_V6ONLY, FALSE);
    // SOMAXCONN: the system's full backlog, so a burst of clients does not overflow it.
    if (::bind(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 && ::listen(s, SOMAXCONN) == 0) {
      sockaddr_storage bound{};
      int len = sizeof bound;
      ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
      boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
      ::freeaddrinfo(found);
      return s;
    }
    err = errnoOf(::WSAGetLastError());
    ::closesocket(s);
  }
  ::freeaddrinfo(found);
  errno = err;
  return kNoSocket;
}

Socket acceptClient(Socket listener) {
  const SOCKET s = ::accept(listener, nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  if (!setNonBlocking(s)) {
    ::closesocket(s);
    return kNoSocket;
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  setOption(s, IPPROTO_TCP, TCP_NODELAY, TRUE);
  return s;
}

int waitAny(Watch* watches, std::size_t count, int timeoutMs) {
  WSAPOLLFD p[kMaxWatches];
  if (count > kMaxWatches) {
    ::WSASetLastError(WSAEINVAL);
    return -1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    p[i].fd = watches[i].socket;
    p[i].events = static_cast<SHORT>(watches[i].wanted == kWritable ? POLLOUT : POLLIN);
    p[i].revents = 0;
  }
  const int n = ::WSAPoll(p, static_cast<ULONG>(count), timeoutMs);
  for (std::size_t i = 0; i < count; ++i) {
    const SHORT r = n > 0 ? p[i].revents : 0;
    watches[i].seen =
        static_cast<short>(((r & POLLIN) != 0 ? kReadable : 0) | ((r & POLLOUT) != 0 ? kWritable : 0) |
                           ((r & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? kTrouble : 0));
  }
  return n == SOCKET_ERROR ? -1 : n;
}

std::ptrdiff_t receiveSome(Socket s, char* into, std::size_t size) {
  return ::recv(s, into, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
}

std::ptrdiff_t sendSome(Socket s, const char* data, std::size_t size) {
  return ::send(s, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
}

Failure lastFailure() {
  const int e = ::WSAGetLastError();
  if (e == WSAEINTR) return Failure::Interrupted;
  if (e == WSAEWOULDBLOCK) return Failure::WouldBlock;
  return Failure::Other;
}

void closeSocket(Socket s) {
  ::closesocket(s);
}

// A listener on a free loopback port, one connection to it and the end it accepts; the listener
// goes at once. The accepted end must be the connection made here, not another program's.
WakePair makeWakePair() {
  if (!started()) throw std::runtime_error("cannot start Winsock");
  const SOCKET listener = openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const SOCKET waker = openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  SOCKET waiter = INVALID_SOCKET;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int atLen = sizeof at;
  sockaddr_in from{};
  int fromLen = sizeof from;
  sockaddr_in mine{};
  int mineLen = sizeof mine;
  if (listener != INVALID_SOCKET) setOption(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, TRUE);
  const bool made =
      listener != INVALID_SOCKET && waker != INVALID_SOCKET &&
      ::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
      ::listen(listener, 1) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &atLen) == 0 &&
      ::connect(waker, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
      (waiter = ::accept(listener, reinterpret_cast<sockaddr*>(&from), &fromLen)) != INVALID_SOCKET &&
      ::getsockname(waker, reinterpret_cast<sockaddr*>(&mine), &mineLen) == 0 &&
      from.sin_port == mine.sin_port && from.sin_addr.s_addr == mine.sin_addr.s_addr &&
      setNonBlocking(waiter) && setNonBlocking(waker);
  if (listener != INVALID_SOCKET) ::closesocket(listener);
  if (!made) {
    if (waker != INVALID_SOCKET) ::closesocket(waker);
    if (waiter != INVALID_SOCKET) ::closesocket(waiter);
    throw std::runtime_error("cannot make a connected pair of loopback sockets");
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(waiter), HANDLE_FLAG_INHERIT, 0);
  setOption(waker, IPPROTO_TCP, TCP_NODELAY, TRUE);  // the wake byte leaves at once
  return {waiter, waker};
}

void wake(const WakePair& pair) {
  const char byte = 1;
  ::send(pair.waker, &byte, 1, 0);  // no room: woken already
}

void closeWakePair(WakePair& pair) {
  ::closesocket(pair.waiter);
  ::closesocket(pair.waker);
  pair = {};
}

}  // namespace korvex::statd::net
