// The sockets of korvex-statd's HTTP server, as narrow as the server needs them: listen, accept,
// wait for several sockets at once, read, write, close, and a wake pair that ends a wait from
// another thread. It knows nothing of HTTP.
// Implementations: socket_system_posix.cpp (Linux: poll, a self-pipe) and socket_system_win32.cpp
// (Windows: Winsock 2, WSAPoll, a connected pair of loopback sockets).
//
// Every socket it hands out is non-blocking, except the listening one (a wait says when it has a
// connection); none is passed on to a child process. Writing to a connection the peer has closed
// fails with Failure::Other and never ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex::statd::net {

#ifdef _WIN32
using Socket = std::uintptr_t;                   // Winsock's SOCKET
inline constexpr Socket kNoSocket = ~Socket{0};  // INVALID_SOCKET
#else
using Socket = int;  // a file descriptor
inline constexpr Socket kNoSocket = -1;
#endif

// Listens on host:port (port 0: any free one) with the system's full backlog. Another process
// listening on that port makes it fail: SO_REUSEADDR on Linux (never SO_REUSEPORT, with which a
// second server would share the port), SO_EXCLUSIVEADDRUSE on Windows (where SO_REUSEADDR would
// let another process take the port over). Returns the socket and sets `boundPort` to the port
// it got; on failure returns kNoSocket with errno set (EADDRINUSE when the port is taken).
// Called once by Server::bind().
Socket listenOn(const std::string& host, int port, int& boundPort);

// The next connection on a listening socket, non-blocking and with TCP_NODELAY; kNoSocket when
// there is none (the client gave up already, or no descriptor is free for a moment). Called by the
// accept loop (Server::run()) each time a wait saw the listening socket readable.
Socket acceptClient(Socket listener);

// What a wait saw on one socket, as bits.
inline constexpr short kReadable = 1;  // data to read, a connection to accept, or the peer's end
inline constexpr short kWritable = 2;
inline constexpr short kTrouble = 4;  // an error or a hang-up: the next read or write says which

struct Watch {
  Socket socket = kNoSocket;
  short wanted = kReadable;  // kReadable or kWritable
  short seen = 0;            // set by waitAny(): 0 when nothing happened on the socket
};

// Waits at most `timeoutMs` for anything on the first `count` (at most kMaxWatches) of `watches`.
// Returns how many saw something, 0 after the time-out, -1 on a failure (see lastFailure()).
// Called by the accept loop (the listening socket and the wake pair, a second at a time) and by
// the workers before every read and every write that found no room (a connection, and the wake
// pair while the connection is idle between requests), at most a second at a time.
inline constexpr std::size_t kMaxWatches = 2;
int waitAny(Watch* watches, std::size_t count, int timeoutMs);

// Called by the workers once a wait saw their connection ready: reads what is there, at most `size`
// bytes: the number read, 0 when the peer has closed its end, -1 on a failure (see lastFailure()).
std::ptrdiff_t receiveSome(Socket s, char* into, std::size_t size);
// Called by the workers to write an answer: writes what fits, at most `size` bytes: the number
// written or -1 on a failure.
std::ptrdiff_t sendSome(Socket s, const char* data, std::size_t size);

enum class Failure {
  Interrupted,  // by a signal: try again
  WouldBlock,   // nothing to read, or no room to write, yet
  Other,
};
// Why the last call above failed, on this thread; asked right after the failure.
Failure lastFailure();

// Called by the workers when a connection ends and by the server when it stops.
void closeSocket(Socket s);

// Two connected ends: once wake() has written to `waker`, `waiter` is readable for good (nothing
// reads it), so every waitAny() watching it returns at once from then on. Both are non-blocking.
struct WakePair {
  Socket waiter = kNoSocket;
  Socket waker = kNoSocket;
};
// Made by the Server's constructor; throws std::runtime_error when the system cannot make one.
WakePair makeWakePair();
// Called by Server::stop(): any thread, any number of times; never blocks (when the pair is full
// it is awake already).
void wake(const WakePair& pair);
// Called by the Server's destructor.
void closeWakePair(WakePair& pair);

}  // namespace korvex::statd::net
