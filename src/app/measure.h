// korvex --measure: the start-up and frame figures the program prints on standard output (the
// first frame's time after the process started, the steady frame times, a timed full redraw, and
// the resident memory). Reads the window's frame log and what the system says of
// the process (app/process_figures.h); changes nothing.
#pragma once

#include <chrono>

#include "render/scene_window.h"

namespace korvex::app {

// After the first frame: how long since the process started and since main began (`sinceMain`).
void printFirstFrame(std::chrono::steady_clock::duration sinceMain);

// When the window has closed: the frames drawn, steady frame times, full redraws and memory.
void printFrameFigures(render::SceneWindow& window);

}  // namespace korvex::app
