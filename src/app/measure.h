// korvex --measure: the start-up and frame figures the program prints on standard output (the
// first frame's time after the process started, the steady frame times, a timed full redraw, and
// the resident memory). Reads the window's frame log and what the system says of
// the process (app/process_figures.h); changes nothing.
#pragma once

#include <chrono>

#include "render/scene_window.h"

namespace korvex::app {

// When each step before the first frame ended, counted from main's start.
struct StartSteps {
  std::chrono::steady_clock::duration windowOpened{};  // SDL, the GL context and its driver
  std::chrono::steady_clock::duration formBuilt{};     // the scene and the art the first frame shows
  std::chrono::steady_clock::duration firstFrame{};    // uploads, shaders, text layers, the swap
};

// After the first frame: how long since the process started and since main began, step by step.
void printFirstFrame(const StartSteps& steps);

// When the window has closed: the frames drawn, steady frame times, full redraws and memory.
void printFrameFigures(render::SceneWindow& window);

}  // namespace korvex::app
