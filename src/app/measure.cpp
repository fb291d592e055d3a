#include "app/measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "render/gl_renderer.h"

namespace korvex::app {

namespace {
using Ms = std::chrono::duration<double, std::milli>;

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
}  // namespace

void printFirstFrame(std::chrono::steady_clock::duration sinceMain) {
  std::printf("first frame: %.0f ms after the process started (%.0f ms after main), %s\n", msSinceProcessStart(),
              Ms(sinceMain).count(), render::GlRenderer::describeContext().c_str());
  std::fflush(stdout);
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

}  // namespace korvex::app
