/*
 * Brings the cursor to a button or cell and clicks it, in small pieces driven by a timer. start
 * sets the target and the number of clicks; each tick then reads the real cursor position and
 * either moves or clicks once, until the count runs out and the timer is stopped.
 */
#include "clicker/mouse_driver.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "clicker/chips.h"

namespace korvex::clicker {

int Delta_Scr(int coord1, int coord2, int reg) {
  const int d = coord1 - coord2;
  int step = std::abs(d);
  if (reg == 1) {
    // Profile 1 covers about four fifths of the distance per step, and the whole rest once that
    // falls below 3. From 0 to 100 the steps are 80, 16 and 4.
    step = static_cast<int>(std::abs(std::floor(static_cast<double>(d) / 1.25)));
    if (step < 3) step = std::abs(d);
  }
  return coord1 > coord2 ? -step : step;
}

std::vector<int> deltaSequence(int from, int to, int reg) {
  std::vector<int> steps;
  while (from != to) {
    const int s = Delta_Scr(from, to, reg);
    steps.push_back(s);
    from += s;
  }
  return steps;
}

int commandSlot(std::string_view command, int reg) {
  const IntList chips = Money_forOCR(reg);
  if (chips.empty()) return 0;
  const int count = static_cast<int>(chips.size());
  if (command == "repeat") return count;
  if (command == "clear") return count + 1;
  if (command == "spin") return reg == 1 ? 7 : 0;
  for (int i = 0; i < count; ++i) {
    if (command == std::to_string(chips[static_cast<std::size_t>(i)])) return i;
  }
  return 0;
}

void MouseDriver::start(TAds target, int kolclick, std::mt19937& rng) {
  std::uniform_int_distribution<int> jitter(0, 3);
  // The draw of 0 to 3 less 2 shifts each axis by -2 to +1 pixels.
  x_need = target.X + jitter(rng) - 2;
  y_need = target.Y + jitter(rng) - 2;
  kol_click = kolclick;
}

void MouseDriver::tick(platform::MousePort& mouse, int reg, const std::function<void()>& processMessages,
                       const std::function<void()>& stopTimer) {
  // processMessages can lead back into tick; the flag makes such a nested call return at once.
  if (_timer1) return;
  _timer1 = true;
  processMessages();
  if (kol_click >= 1) {  // a job may have ended inside the message processing
    ++ticks;
    const platform::ScreenPoint p = mouse.cursorPos();
    t = {p.x, p.y};
    changey = Delta_Scr(t.Y, y_need, reg);
    changex = Delta_Scr(t.X, x_need, reg);
    if (changex != 0 || changey != 0) {
      // No click follows in this tick: the next one must first find the cursor on the target, so a
      // mouse moved meanwhile is brought back.
      mouse.moveCursor({t.X + changex, t.Y + changey});
    } else {
      mouse.leftDown();
      mouse.leftUp();
      --kol_click;
      if (kol_click < 1) _click_Ok = 1;
      processMessages();
    }
  }
  // Tested again outside the block, so a job ended during the message processing also stops the
  // timer.
  if (kol_click < 1) stopTimer();
  _timer1 = false;
  processMessages();
}

}  // namespace korvex::clicker
