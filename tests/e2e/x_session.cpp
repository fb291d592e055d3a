/*
 * Starts and stops the processes an end-to-end test needs and reads back what they show. XServer
 * and Child each fork, exec and later reap one process; StatdServer builds on Child and learns its
 * port from the log that Child redirects. The display string an XServer reports is what Child,
 * shell, findWindow and askWindowToClose take to reach it. readPng and findWindow get their data
 * by parsing the output of tools run through shell. Waits are mostly polling loops against a
 * steady_clock deadline, so a change of the wall clock does not alter them.
 */
#include "x_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace korvex::e2e {

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory: with ":/bin", xdotool is tried as ./xdotool
    // and then as /bin/xdotool.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

XServer::XServer(const std::string& xvfbPath, const std::string& screen, const std::vector<std::string>& extraArgs) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("e2e: pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("e2e: fork failed");
  if (pid_ == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    // pipe() leaves close-on-exec unset, so the write end keeps this number across execv and Xvfb
    // can write to it.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{xvfbPath, "-displayfd", fd,    "-screen", "0",
                                  screen,   "-nolisten",  "tcp", "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here to execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(xvfbPath.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process, which exit
    // would run and flush a second time.
    _exit(127);
  }
  // With the parent's copy open, read would never see end of file if Xvfb died, and the loop would
  // last its full 20 seconds.
  close(fds[1]);
  // Xvfb writes the display number it chose once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Waiting in slices of 200 ms lets the loop check its deadline again while Xvfb stays silent.
    if (poll(&p, 1, 200) <= 0) continue;
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    // For "99\n" the loop collects "99", making the display ":99". End of file, as after a failed
    // execv, also ends it and leaves number empty.
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // A constructor that throws gets no destructor call, so the process has to be ended and reaped
  // here.
  if (number.empty()) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("e2e: Xvfb did not report a display");
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  // The guard matters because kill with -1 would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// Returns right after the fork. A failed execv is not reported here; it shows later as exit status
// 127 from stop or waitExit.
Child::Child(const std::string& path, const std::vector<std::string>& args, const std::string& display,
             const std::string& logFile, const std::map<std::string, std::string>& extraEnv) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("e2e: fork failed");
  if (pid_ == 0) {
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      // Both streams share one open file and its offset, so output and errors follow each other in
      // the log instead of overwriting.
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    setenv("DISPLAY", display.c_str(), 1);
    // A toolkit that prefers Wayland would otherwise open its window on the user's desktop instead
    // of the test's display.
    unsetenv("WAYLAND_DISPLAY");
    const std::string xdg = logFile + ".xdg";
    mkdir(xdg.c_str(), 0700);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = xdg + "/" + name;
      mkdir(folder.c_str(), 0700);
      setenv(name, folder.c_str(), 1);
    }
    // Set last, so an entry here overrides DISPLAY or an XDG folder set above.
    for (const auto& [k, v] : extraEnv) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
}

// Polls without blocking. A process can be reaped only once, so the first sighting of its end is
// kept in status_ and later calls answer from that.
bool Child::running() {
  if (status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

// A program that has already ended gets no signal and its stored status is returned. One that dies
// of the signal itself gives -1 through running, just as one killed after the grace does.
int Child::stop(std::chrono::milliseconds grace, int signal) {
  if (!running()) return *status_;
  kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!running()) return *status_;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  status_ = -1;
  return -1;
}

std::optional<int> Child::waitExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The process is checked before the deadline, so even a limit of zero notices a program that has
  // ended.
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

Child::~Child() {
  // After an explicit stop this returns at once, as status_ is already set.
  if (pid_ > 0) stop(std::chrono::milliseconds(2000));
}

StatdServer::StatdServer(const std::string& binary, const std::string& dir, const std::vector<std::string>& launcher,
                         const std::map<std::string, std::string>& env, std::chrono::milliseconds startLimit) {
  // A fresh database, and no log of an earlier run to read a stale port from.
  for (const char* file : {"/statd.log", "/statd.db", "/statd.db-wal", "/statd.db-shm"}) std::remove((dir + file).c_str());
  // The launcher's first element becomes the program and the rest lead its arguments: {run, -q}
  // with binary statd gives run -q statd --port 0 --db and the path. The empty case is split off
  // because begin() + 1 would pass the end.
  std::vector<std::string> args(launcher.empty() ? launcher.begin() : launcher.begin() + 1, launcher.end());
  if (!launcher.empty()) args.push_back(binary);
  args.insert(args.end(), {"--port", "0", "--db", dir + "/statd.db"});
  child_ = std::make_unique<Child>(launcher.empty() ? binary : launcher.front(), args, ":0", dir + "/statd.log", env);
  // It names the port it took on its first line: "korvex-statd: listening on http://127.0.0.1:N, …".
  const std::string marker = "listening on http://127.0.0.1:";
  const auto deadline = std::chrono::steady_clock::now() + startLimit;
  while (port_ == 0 && std::chrono::steady_clock::now() < deadline) {
    std::ifstream log(dir + "/statd.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    // The comma proves the number is complete; a log read in mid-write could end at "43" of
    // "43210".
    if (const auto at = text.find(marker); at != std::string::npos && text.find(',', at) != std::string::npos) {
      port_ = std::atoi(text.c_str() + at + marker.size());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // A port still at 0 fails without a connection attempt. If this throws, the already built child_
  // is destroyed and stops the program.
  if (port_ <= 0 || !waitForLoopbackPort(port_, std::chrono::seconds(10))) {
    throw std::runtime_error("e2e: korvex-statd did not start; see " + dir + "/statd.log");
  }
}

bool askWindowToClose(const std::string& display, long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the X server delivers the event to the client that created the
  // window.
  const Status sent = XSendEvent(x, static_cast<Window>(window), False, NoEventMask, &event);
  // XSendEvent only queues the request; XSync sends it and waits until the server has processed
  // it. The result says the event was sent, not that the window closed.
  XSync(x, False);
  XCloseDisplay(x);
  return sent != 0;
}

std::optional<std::string> shell(const std::string& display, const std::string& command) {
  // The shell applies this prefix to the first simple command only; in "a | b", b does not get it.
  const std::string full = "DISPLAY=" + display + " " + command;
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  if (status != 0) return std::nullopt;
  return out;
}

Rgb Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("e2e: pixel outside the image");
  // Rows lie one after another, three bytes a pixel: at width 4, pixel (1, 2) starts at (2 * 4 +
  // 1) * 3 = 27. Widening before multiplying avoids int overflow.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Image readPng(const std::string& path) {
  const auto ppm = shell(":0", "convert '" + path + "' -depth 8 ppm:-");
  if (!ppm) throw std::runtime_error("e2e: convert cannot read " + path);
  // P6 header: magic, width, height, maximum, each separated by whitespace, then the pixels.
  std::istringstream header(*ppm);
  std::string magic;
  Image image;
  int maximum = 0;
  header >> magic >> image.width >> image.height >> maximum;
  // A maximum of 255 means one byte per sample, which the size computed below relies on.
  if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0) {
    throw std::runtime_error("e2e: unexpected image format from " + path);
  }
  // Exactly one whitespace byte follows the maximum. For "P6\n4 2\n255\n" tellg is 10 and the
  // pixels start at 11; skipping more could swallow pixel bytes that look like whitespace.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  if (ppm->size() < start + size) throw std::runtime_error("e2e: short image data from " + path);
  image.rgb.assign(ppm->begin() + static_cast<std::ptrdiff_t>(start),
                   ppm->begin() + static_cast<std::ptrdiff_t>(start + size));
  return image;
}

std::optional<WindowGeometry> findWindow(const std::string& display, const std::string& name,
                                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto ids = shell(display, "xdotool search --name '" + name + "' 2>/dev/null");
    if (ids && !ids->empty()) {
      // stol stops at the first newline, so the first id is taken when several windows match.
      const long id = std::stol(*ids);
      const auto geometry = shell(display, "xdotool getwindowgeometry --shell " + std::to_string(id));
      if (geometry) {
        WindowGeometry g;
        g.id = id;
        std::istringstream lines(*geometry);
        std::string line;
        while (std::getline(lines, line)) {
          const auto eq = line.find('=');
          if (eq == std::string::npos) continue;
          const std::string key = line.substr(0, eq);
          const int value = std::atoi(line.c_str() + eq + 1);
          if (key == "X") g.x = value;
          if (key == "Y") g.y = value;
          if (key == "WIDTH") g.width = value;
          if (key == "HEIGHT") g.height = value;
        }
        // A window without a size yet, or one gone before its geometry was read, leads to another
        // search until the timeout.
        if (g.width > 0 && g.height > 0) return g;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

bool waitForLoopbackPort(int port, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // Each attempt takes a new socket, since one whose connect failed cannot portably be used
    // again.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace korvex::e2e
