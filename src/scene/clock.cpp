/*
 * Measures time as an offset from the clock's construction and turns such offsets back into
 * steady-clock points to sleep until.
 */
#include "scene/clock.h"

#include <thread>

namespace korvex::scene {

Duration SteadyClock::now() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_);
}

void SteadyClock::waitUntil(Duration deadline) {
  std::this_thread::sleep_until(start_ +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
}

}  // namespace korvex::scene
