// What the system says about the running process, for korvex --measure.
// Implementations: process_figures_linux.cpp (/proc), process_figures_win32.cpp (GetProcessTimes,
// GetProcessMemoryInfo).
#pragma once

#include <string>

namespace korvex::app {

// Milliseconds since the process started, or -1 when the system does not tell.
double msSinceProcessStart();

// Resident memory now and at its peak, each as the text after "VmRSS:" / "VmHWM:" in Linux's
// /proc/self/status (a tab, the kB right-aligned in 8 places, " kB"); "?" when unknown.
struct MemoryFigures {
  std::string resident = "?";
  std::string peak = "?";
};
MemoryFigures memoryFigures();

}  // namespace korvex::app
