// The detached start on Linux: a first child makes a session of its own and forks the program's
// process, then ends at once, so the program is nobody's child here (no zombie when it ends) and no
// terminal's hang-up reaches it. A pipe closed on exec tells the parent the program's process id
// and whether the exec failed. Between the fork and the exec only async-signal-safe calls run: the
// caller may have threads (the renderer's).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "platform/detached_process.h"

namespace korvex::platform {

namespace {

// What the children write on the pipe: the program's process id, then (only when it failed) the
// errno of the failing step and which step it was.
struct ChildNote {
  pid_t pid = 0;
  int error = 0;
  int step = 0;  // 1 setsid, 2 second fork, 3 standard streams, 4 exec
};

const char* stepName(int step) {
  switch (step) {
    case 1:
      return "cannot make a session of its own";
    case 2:
      return "cannot fork";
    case 3:
      return "cannot set its standard streams";
    default:
      return "cannot run it";
  }
}

[[noreturn]] void failChild(int pipeOut, int step) {
  const ChildNote note{getpid(), errno, step};
  [[maybe_unused]] const ssize_t n = write(pipeOut, &note, sizeof note);
  _exit(127);
}

// In the program's process: standard streams, default signals and an empty signal mask, then exec.
[[noreturn]] void execProgram(int pipeOut, int nullIn, int log, const char* path, char* const argv[]) {
  if (dup2(nullIn, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0) {
    failChild(pipeOut, 3);
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT}) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  failChild(pipeOut, 4);
}

std::string errorText(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

}  // namespace

DetachedStart startDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& logFile) {
  const std::string path = program.string();
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) return {false, 0, errorText(("cannot open the log " + logFile.string()).c_str(), errno)};
  const int nullIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nullIn < 0) {
    const int err = errno;
    close(log);
    return {false, 0, errorText("cannot open /dev/null", err)};
  }
  int notes[2];
  if (pipe2(notes, O_CLOEXEC) != 0) {
    const int err = errno;
    close(log);
    close(nullIn);
    return {false, 0, errorText("cannot make a pipe", err)};
  }

  const pid_t first = fork();
  if (first == 0) {
    close(notes[0]);
    if (setsid() < 0) failChild(notes[1], 1);
    const pid_t second = fork();
    if (second < 0) failChild(notes[1], 2);
    if (second == 0) execProgram(notes[1], nullIn, log, path.c_str(), argv.data());
    const ChildNote started{second, 0, 0};
    [[maybe_unused]] const ssize_t n = write(notes[1], &started, sizeof started);
    _exit(0);
  }
  const int forkError = errno;
  close(notes[1]);
  close(log);
  close(nullIn);
  if (first < 0) {
    close(notes[0]);
    return {false, 0, errorText("cannot fork", forkError)};
  }
  // One note gives the program's process id; another comes only when a step failed, in either
  // order. The read ends when every write end is closed: the first child's at its exit, the
  // program's at its exec.
  ChildNote note{};
  DetachedStart result{true, 0, {}};
  bool any = false;
  bool failed = false;
  for (;;) {
    const ssize_t n = read(notes[0], &note, sizeof note);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof note)) break;
    any = true;
    if (note.step == 0) {
      result.pid = note.pid;
    } else if (!failed) {
      failed = true;
      result.error = errorText(stepName(note.step), note.error);
    }
  }
  close(notes[0]);
  while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!any) return {false, 0, "the starting process ended without a word"};
  if (failed) return {false, 0, result.error};
  return result;
}

bool loopbackAnswers(int port, std::chrono::milliseconds wait) {
  if (port <= 0 || port > 65535) return false;
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  if (!answered && errno == EINPROGRESS) {
    pollfd p{s, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      answered = getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  close(s);
  return answered;
}

}  // namespace korvex::platform
