// korvex: the program. Opens the window, builds the main window object on a scene runtime with the
// real clock, raises the window's create event, runs the event loop until the window is closed,
// then raises the close event.
//   korvex [--server URL] [--measure]
//     --server URL  the statistics server's base address (http or https); without it the
//                   environment variable KORVEX_SERVER, else the address the build was made with
//     --measure     prints start-up and frame figures on standard output
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/tform1.h"
#include "platform/http.h"
#include "platform/mouse.h"
#include "render/art.h"
#include "report/report_form.h"
#include "report/server_address.h"
#include "render/gl_renderer.h"
#include "render/scene_window.h"
#include "scene/clock.h"
#include "scene/runtime.h"

namespace {

using namespace korvex;
using Ms = std::chrono::duration<double, std::milli>;

constexpr const char* kCaption = "Korvex v 17.4.2021 - Play at PRO!";

void explainNoDisplay(const std::string& why, const char* argv0) {
  std::string self = "./build/src/app/korvex";
  char path[4096] = {};
  if (const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1); n > 0) {
    self.assign(path, static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    self = argv0;
  }
  std::cerr << "korvex: cannot open the window: " << why << ".\n"
            << "Korvex needs a graphical display (X11 or Wayland). Without one, run it in a virtual X\n"
            << "server, for example:\n"
            << "  xvfb-run -s \"-screen 0 1024x768x24\" " << self << "\n";
}

// Milliseconds since the process started (Linux: from /proc), or -1 when unknown.
double msSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // After the name come state (field 3) ... starttime (field 22): skip 19 fields.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return -1;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double nowMs = static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
  return nowMs - static_cast<double>(startTicks) / ticks * 1000;
}

std::string statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return line.substr(std::strlen(name));
  }
  return "?";
}

void printFrameFigures(render::SceneWindow& window) {
  // Steady frames: those after the opening animations (the first three seconds).
  std::vector<double> steady;
  for (const auto& f : window.frames()) {
    if (f.at >= std::chrono::seconds(3)) steady.push_back(Ms(f.spent).count());
  }
  std::printf("frames drawn: %zu, steady frames: %zu\n", window.frames().size(), steady.size());
  if (!steady.empty()) {
    std::sort(steady.begin(), steady.end());
    auto at = [&](double q) { return steady[static_cast<std::size_t>(q * static_cast<double>(steady.size() - 1))]; };
    double sum = 0;
    for (double v : steady) sum += v;
    std::printf("steady frame ms: mean %.2f, median %.2f, p95 %.2f, max %.2f\n",
                sum / static_cast<double>(steady.size()), at(0.5), at(0.95), steady.back());
  }
  std::vector<double> full;
  for (const auto d : window.timeFullFrames(30)) full.push_back(Ms(d).count());
  std::sort(full.begin(), full.end());
  std::printf("full redraw ms (30 frames, everything drawn): median %.2f, max %.2f\n", full[full.size() / 2],
              full.back());
  std::printf("resident memory:%s, peak:%s\n", statusField("VmRSS:").c_str(), statusField("VmHWM:").c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool measure = false;
  const char* serverArgument = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--measure") == 0) {
      measure = true;
    } else if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
      serverArgument = argv[++i];
    } else {
      std::cerr << "usage: korvex [--server URL] [--measure]\n";
      return 2;
    }
  }
  const report::ServerAddress server =
      report::chooseServerAddress(serverArgument, std::getenv("KORVEX_SERVER"), report::builtInRssHost());
  if (!server.ok()) {
    std::cerr << "korvex: " << server.error << "\n";
    return 2;
  }
  try {
    scene::SteadyClock clock;
    scene::Runtime runtime(clock);
    // The window first: without a display there is no point in building the scene.
    std::unique_ptr<render::SceneWindow> window;
    try {
      window = std::make_unique<render::SceneWindow>(runtime, render::WindowSpec{kCaption, 600, 400});
    } catch (const render::WindowError& e) {
      if (e.noDisplay()) {
        explainNoDisplay(e.what(), argv[0]);
      } else {
        std::cerr << "korvex: cannot open the window: " << e.what() << "\n";
      }
      return 1;
    }

    // The real ports: the report posts to the statistics server, the clicker moves the real pointer.
    app::FormOptions options;
    std::string noMouse;
    options.mouse = platform::makeSystemMouse(noMouse);
    if (!options.mouse) {
      std::cerr << "korvex: the clicker is off: " << noMouse << ".\n"
                << "Korvex advises as usual, but cannot place bets with the mouse.\n";
    }
    options.http = platform::makeCurlHttp();
    options.RSS_host = server.base;
    app::TForm1 form(runtime, std::move(options));
    render::forgetKeptArt();  // this process paints one scene only
    window->drawIfChanged();  // the scene in its start state, before the create event runs
    if (measure) {
      std::printf("first frame: %.0f ms after the process started (%.0f ms after main), %s\n",
                  msSinceProcessStart(), Ms(clock.now()).count(),
                  render::GlRenderer::describeContext().c_str());
      std::fflush(stdout);
    }
    // A close from the window manager runs Form3DClose at once, even inside a wait of
    // Form3DCreate (its first report), and unwinds every wait.
    try {
      form.Form3DCreate();
      window->runUntilClosed();
    } catch (const scene::LoopClosed&) {
    }
    if (measure) printFrameFigures(*window);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korvex: " << e.what() << "\n";
    return 1;
  }
}
