/*
 * Gets the process's age and memory from Win32 calls: the age is the difference of two system file
 * times, and the memory counters are rendered in the shape of Linux's status text, so callers
 * print both platforms alike.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <cstdio>

#include "app/process_figures.h"

namespace korvex::app {

namespace {
// A FILETIME counts 100 ns steps.
double filetimeMs(const FILETIME& t) {
  ULARGE_INTEGER v{};
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  // 10000 steps of 100 ns make one millisecond.
  return static_cast<double>(v.QuadPart) / 10000.0;
}

// The working set in kB as Linux's status file writes it.
std::string asStatusField(SIZE_T bytes) {
  // Whole kB, rounded down: 2048000 bytes become a tab, "2000" padded to 8 places, and " kB".
  char text[48] = {};
  std::snprintf(text, sizeof text, "\t%8llu kB", static_cast<unsigned long long>(bytes / 1024));
  return text;
}
}  // namespace

double msSinceProcessStart() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Both times are UTC and count from the same epoch, so subtracting them needs no conversion.
  return filetimeMs(now) - filetimeMs(created);
}

MemoryFigures memoryFigures() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  // The empty braces keep the struct's defaults, so both figures read "?".
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
  return {asStatusField(counters.WorkingSetSize), asStatusField(counters.PeakWorkingSetSize)};
}

}  // namespace korvex::app
