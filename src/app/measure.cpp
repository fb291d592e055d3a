/*
 * Prints start-up, frame and memory figures on standard output. Durations become fractional
 * milliseconds through Ms before they are printed. printFirstFrame turns cumulative step times
 * into one figure per step, while printFrameFigures summarises the window's frame log, then has
 * the window time full redraws and adds the memory text.
 */
#include "app/measure.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/process_figures.h"
#include "render/gl_renderer.h"

namespace korvex::app {

namespace {
using Ms = std::chrono::duration<double, std::milli>;
}  // namespace

void printFirstFrame(const StartSteps& steps) {
  std::printf("first frame: %.0f ms after the process started (%.0f ms after main), %s\n",
              msSinceProcessStart(), Ms(steps.firstFrame).count(),
              render::GlRenderer::describeContext().c_str());
  // The steps count from one common start, so a step's own time is the difference from the step
  // before: ends at 120, 200 and 260 ms print as 120, 80 and 60.
  std::printf("start steps: window %.0f ms, scene and art %.0f ms, first frame %.0f ms\n",
              Ms(steps.windowOpened).count(), Ms(steps.formBuilt - steps.windowOpened).count(),
              Ms(steps.firstFrame - steps.formBuilt).count());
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
    // Picks an existing sample and rounds the index down: with 10 frames, at(0.95) gives 0.95 * 9
    // = 8.55, so index 8. It relies on the sort above and on a non-empty list, since size() - 1
    // would wrap at zero.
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
  const MemoryFigures memory = memoryFigures();
  std::printf("resident memory:%s, peak:%s\n", memory.resident.c_str(), memory.peak.c_str());
  std::fflush(stdout);
}

}  // namespace korvex::app
