// Helpers of the end-to-end tests: a private Xvfb server, a child program on it, shell tools
// (xdotool, ImageMagick) run against it, and screenshots as RGB pixels.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvex::e2e {

// The first executable called `name` on PATH; empty when there is none.
std::string findOnPath(const std::string& name);

// An Xvfb server on a display number it picks itself (-displayfd), stopped on destruction.
class XServer {
 public:
  // Throws std::runtime_error when Xvfb does not start.
  explicit XServer(const std::string& xvfbPath, const std::string& screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A program started with DISPLAY set, its standard output and error in `logFile`; stopped with
// SIGTERM (then SIGKILL) on destruction unless it has ended.
// True once something accepts connections on 127.0.0.1:port within `limit`.
bool waitForLoopbackPort(int port, std::chrono::milliseconds limit);

class Child {
 public:
  Child(const std::string& path, const std::vector<std::string>& args, const std::string& display,
        const std::string& logFile, const std::map<std::string, std::string>& extraEnv = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  bool running();
  // Sends SIGTERM and waits up to `grace` for the exit; returns the exit status (-1 when killed).
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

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
