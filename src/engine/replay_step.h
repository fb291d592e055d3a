// What one replayed spin offers the strategies: the spin, the recent history windows and the
// switch that tells whether this spin's debug text will be kept. Internal to the engine.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engine.h"

namespace korvex {

struct Engine::Spin {
  int s = 0;        // position of the spin in the history
  int n = 0;        // length of the history
  int newspin = 0;  // the spin, 0..36
  std::span<const int> tek;  // ar_Stat_tek: spins 0..s, or empty after a new overall maximum
  std::array<int, 24> tablo24{};  // newest first
  int len24 = 0;
  int len10 = 0;
  bool keepsDebug = false;  // debuginfo is emptied every spin: only the last spin's text survives

  std::span<const int> tablo10() const { return {tablo24.data(), static_cast<std::size_t>(len10)}; }
  std::span<const int> t24() const { return {tablo24.data(), static_cast<std::size_t>(len24)}; }
  void setHistory(std::span<const int> history);
};

// Appends to a debug text only when that text will be kept; numbers are written in decimal.
class DebugText {
 public:
  DebugText(std::string& text, bool on) : text_(text), on_(on) {}
  DebugText& operator<<(std::string_view t) {
    if (on_) text_.append(t);
    return *this;
  }
  DebugText& operator<<(int v) {
    if (on_) text_.append(std::to_string(v));
    return *this;
  }
  // Replaces what was written so far.
  DebugText& reset() {
    if (on_) text_.clear();
    return *this;
  }
  bool on() const { return on_; }

 private:
  std::string& text_;
  bool on_;
};

void appendInt(std::string& text, int v);

// What a strategy sees: its record, the spin, and the engine globals it may write.
struct StrategyContext {
  Engine& engine;
  tAtom_DB& atom;
  int slot;
  const Engine::Spin& spin;
  DebugText debug;
  IntList& prognoz;  // the numbers proposed; becomes bet_nums_ar when not empty
  bool single() const { return engine.cur_atom == slot; }
};

// One function per strategy, in the files named after their groups.
void runFourByFour(StrategyContext& c);
void runSHot(StrategyContext& c);
void runMath2(StrategyContext& c);
void runSignatur(StrategyContext& c);
void runMirror(StrategyContext& c);
void runComb(StrategyContext& c);
void runG17(StrategyContext& c);
void runNet(StrategyContext& c);
void runDCold(StrategyContext& c);
void runPreClos(StrategyContext& c);

}  // namespace korvex
