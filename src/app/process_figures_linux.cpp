/*
 * Gets the process's age and memory from /proc: the age is the boot clock minus the start time in
 * the stat file, the memory is text taken unparsed from the status file.
 */
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/process_figures.h"

namespace korvex::app {

namespace {
// Gives the rest of the first line that starts with `name`, leading tab included. A file that
// cannot be opened yields no lines and so "?".
std::string statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return line.substr(std::strlen(name));
  }
  return "?";
}
}  // namespace

double msSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text;
  std::getline(stat, text);
  // The program name stands in parentheses and may itself hold spaces or ')', so only the last ')'
  // surely ends it.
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
  // The start time counts from boot with suspended time included, as this clock does.
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double nowMs = static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
  // At 100 ticks a second, 5000 start ticks are 50000 ms; a clock at 50250 ms gives 250.
  return nowMs - static_cast<double>(startTicks) / ticks * 1000;
}

MemoryFigures memoryFigures() {
  return {statusField("VmRSS:"), statusField("VmHWM:")};
}

}  // namespace korvex::app
