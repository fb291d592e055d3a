// The mouse driver: one click job at a time (bring the cursor onto a target, then send a number of
// left clicks there), one action per tick of a 200 ms timer. The timer and the event loop belong to
// the caller; this unit only decides what each tick does, through the mouse port.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string_view>

#include "clicker/calibration.h"
#include "platform/mouse.h"

namespace korvex::clicker {

constexpr std::chrono::milliseconds kDriverTick{200};

// The signed step of one axis for a cursor at coord1 and a target at coord2. In profile 1 the cursor
// glides (four fifths of the distance per tick, then the last under 3 pixels at once); in every other
// mode it jumps onto the target.
int Delta_Scr(int coord1, int coord2, int reg);

// The steps a cursor at `from` takes to reach `to` on one axis (empty when it is already there).
std::vector<int> deltaSequence(int from, int to, int reg);

// The adsINTER slot a button command names in profile `reg`: a chip value in decimal, "repeat",
// "clear" or "spin". A command the profile does not have, and every command while reg is 0, names
// slot 0.
int commandSlot(std::string_view command, int reg);

// The driver's state: the job in hand and what the last tick did.
struct MouseDriver {
  int x_need = 0, y_need = 0;  // target of the job, screen pixels, jitter included
  int kol_click = 0;           // clicks still to send
  int _click_Ok = 0;           // set to 1 by the tick that sends the job's last click
  TAds t;                      // cursor read at the last tick
  int changex = 0, changey = 0;
  bool _timer1 = false;        // a tick is running: a tick nested in its message processing does nothing
  long ticks = 0;              // ticks that ran (moved or clicked), for tests and diagnostics

  // Starts a job of `kolclick` clicks on `target`, with a jitter of -2..+1 pixels per axis drawn
  // once from `rng`. The caller enables its timer.
  void start(TAds target, int kolclick, std::mt19937& rng);

  // One tick: a step of the cursor towards the target, or one click once it is there.
  // `processMessages` lets pending events run (it may run other handlers); `stopTimer` switches the
  // caller's timer off, which the tick does once no click is left (the job is done, or it had none).
  // A tick nested in another tick's message processing does nothing.
  void tick(platform::MousePort& mouse, int reg, const std::function<void()>& processMessages,
            const std::function<void()>& stopTimer);
};

}  // namespace korvex::clicker
