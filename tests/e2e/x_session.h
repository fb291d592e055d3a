// Helpers of the end-to-end tests: a private Xvfb server, a child program on it, shell tools
// (xdotool, ImageMagick) run against it, and screenshots as RGB pixels.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::e2e {

// The first executable called `name` on PATH; empty when there is none.
std::string findOnPath(const std::string& name);

// An Xvfb server on a display number it picks itself (-displayfd), stopped on destruction. It runs
// with -noreset, as a desktop's server does while its session lasts: without it the server resets
// each time its last client leaves (a test's own xdotool poll, say), and a program that connects
// during such a reset was seen, in 2 starts of 100, to run on with no window on the server.
class XServer {
 public:
  // Throws std::runtime_error when Xvfb does not start.
  explicit XServer(const std::string& xvfbPath, const std::string& screen = "1024x768x24",
                   const std::vector<std::string>& extraArgs = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// True once something accepts connections on 127.0.0.1:port within `limit`.
bool waitForLoopbackPort(int port, std::chrono::milliseconds limit);

// A program started with DISPLAY set, its standard output and error in `logFile`; stopped with
// SIGTERM (then SIGKILL) on destruction unless it has ended. Its XDG folders (cache, config, data,
// state) lie in a folder beside the log, so it never writes into the user's own.

class Child {
 public:
  Child(const std::string& path, const std::vector<std::string>& args, const std::string& display,
        const std::string& logFile, const std::map<std::string, std::string>& extraEnv = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  bool running();
  // Sends `signal` and waits up to `grace` for the exit; returns the exit status (-1 when killed).
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000), int signal = SIGTERM);
  // Waits up to `limit` for the program to end by itself; its exit status (-1 when a signal ended
  // it), or nullopt while it still runs.
  std::optional<int> waitExit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A korvex-statd of the test's own on a free loopback port (the player's default port is never
// used), its database and log in `dir`. Throws std::runtime_error when it does not start within
// `startLimit`. `launcher`: the program that runs `binary` with its arguments (Wine, for the
// Windows build) and its environment; empty to run `binary` itself.
class StatdServer {
 public:
  StatdServer(const std::string& binary, const std::string& dir, const std::vector<std::string>& launcher = {},
              const std::map<std::string, std::string>& env = {},
              std::chrono::milliseconds startLimit = std::chrono::seconds(10));
  int port() const { return port_; }
  // Asks the server to stop with `signal` (under Wine, SIGINT comes to the program as Ctrl+C);
  // its exit status, or -1 when it had to be killed after `grace`.
  int stop(int signal, std::chrono::milliseconds grace) { return child_->stop(grace, signal); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0;
};

// What a window manager sends when the user clicks a window's close button: a WM_DELETE_WINDOW
// message of the WM_PROTOCOLS protocol. False when the display cannot be opened.
bool askWindowToClose(const std::string& display, long window);

// Runs a shell command with DISPLAY set; returns its standard output, or nullopt when it fails.
std::optional<std::string> shell(const std::string& display, const std::string& command);

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const;
};

// Reads a PNG (through ImageMagick's convert); throws std::runtime_error on failure.
Image readPng(const std::string& path);

struct WindowGeometry {
  long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Waits up to `timeout` for a window whose name contains `name`; nullopt when none shows.
std::optional<WindowGeometry> findWindow(const std::string& display, const std::string& name,
                                         std::chrono::milliseconds timeout);

}  // namespace korvex::e2e
