// What one replayed spin offers the strategies: the spin, the recent history windows and the
// switch that tells whether this spin's debug text is shown. Internal to the engine.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine.h"
#include "helpers.h"

namespace korvex {

struct Engine::Spin {
  int s = 0;                      // position of the spin in the history
  int newspin = 0;                // the spin, 0..36
  std::span<const int> tek;       // ar_Stat_tek: spins 0..s, or empty after a new overall maximum
  std::array<int, 24> tablo24{};  // newest first
  int len24 = 0;
  std::uint64_t seen24 = 0;  // the table numbers among the last 24 spins, as a bit set
  int len10 = 0;
  // For each jump bucket (jump + 18), the last history position i whose jump from spin i - 1 to
  // spin i zeroed it (-1: none yet); kept up to date by the replay. Empty: work it out from tek.
  std::span<const int> jumpLastZeroed;
  // Whether debuginfo is built: the next spin empties it, so only the newest spin's is shown.
  bool keepsDebug = true;
  // Whether this spin's part of the overall's and of each atom's history line is written: not when
  // a later scoring in the same run empties the line before anyone reads it.
  bool keepsOverallHistory = true;
  std::uint32_t keepsAtomHistory = ~std::uint32_t{0};  // by slot
  bool keepsHistoryOf(int slot) const { return (keepsAtomHistory >> slot) & 1U; }

  std::span<const int> tablo10() const { return {tablo24.data(), static_cast<std::size_t>(len10)}; }
  std::span<const int> t24() const { return {tablo24.data(), static_cast<std::size_t>(len24)}; }
  // Spin s of `history`, which `walk` has taken in up to s; windows as yet empty.
  static Spin at(std::span<const int> history, int s, const HistoryWalk& walk);
  void setHistory(std::span<const int> history);
  // The same for the full history up to this spin, which `walk` has taken in.
  void setHistory(std::span<const int> history, const HistoryWalk& walk);
};

void appendInt(std::string& text, int v);

// Appends to a debug text only when that text will be kept; numbers are written in decimal.
class DebugText {
 public:
  DebugText(std::string& text, bool on) : text_(text), on_(on) {}
  DebugText& operator<<(std::string_view t) {
    if (on_) text_.append(t);
    return *this;
  }
  DebugText& operator<<(int v) {
    if (on_) appendInt(text_, v);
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

// A list of at most N numbers kept inline, for the strategies' short working lists: the replay
// runs them for every spin of the history, so they must not allocate.
template <std::size_t N>
class SmallList {
 public:
  void push_back(int x) {
    if (size_ == N) throw std::logic_error("SmallList overflow");
    data_[size_++] = x;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int operator[](std::size_t i) const { return data_[i]; }
  int& operator[](std::size_t i) { return data_[i]; }
  const int* begin() const { return data_.data(); }
  const int* end() const { return data_.data() + size_; }
  const int* data() const { return data_.data(); }

 private:
  std::array<int, N> data_;  // only the first size_ are ever read, so never cleared
  std::size_t size_ = 0;
};

// A short list that answers "is x listed" from a bit set when x is a table number.
template <std::size_t N>
class NumberList {
 public:
  bool contains(int x) const {
    if (x >= 0 && x < kNumbers) return ((bits_ >> x) & 1U) != 0;
    for (int y : list_) {
      if (y == x) return true;
    }
    return false;
  }
  void push_back(int x) {
    list_.push_back(x);
    if (x >= 0 && x < kNumbers) bits_ |= std::uint64_t{1} << x;
  }
  const int* begin() const { return list_.begin(); }
  const int* end() const { return list_.end(); }

 private:
  SmallList<N> list_;
  std::uint64_t bits_ = 0;
};

// Numbers each kept once, in the order first added, from at most N additions. Every number is
// written and counts only when new, so lists full of repeats cost no mispredicted branches.
template <std::size_t N>
class DistinctList {
 public:
  void add(int x) {
    bool fresh = false;
    if (x >= 0 && x < kNumbers) {
      fresh = ((listed_ >> x) & 1U) == 0;
      listed_ |= std::uint64_t{1} << x;
    } else {
      fresh = !in_array(x, std::span<const int>(data_.data(), size_));
    }
    data_[size_] = x;
    size_ += fresh ? 1 : 0;
  }
  // The same for a value that is a table number or negative; a negative one is left out.
  void addTableNumberOrSkip(int x) {
    const bool fresh = x >= 0 && ((listed_ >> (x & 63)) & 1U) == 0;
    listed_ |= static_cast<std::uint64_t>(x >= 0) << (x & 63);
    data_[size_] = x;
    size_ += fresh ? 1 : 0;
  }
  std::size_t size() const { return size_; }
  const int* begin() const { return data_.data(); }
  const int* end() const { return data_.data() + size_; }

 private:
  std::array<int, N> data_;
  std::size_t size_ = 0;
  std::uint64_t listed_ = 0;  // the table numbers kept so far
};

// What a strategy sees: its record, the spin, and what it may write besides its proposal. It
// reaches nothing else of the engine, so it can run on any thread.
struct StrategyContext {
  tAtom_DB& atom;
  int slot;
  const Engine::Spin& spin;
  DebugText debug;
  IntList& prognoz;  // the numbers proposed; becomes bet_nums_ar when not empty
  IntList& marked;   // sosedi_red: numbers the table marks in red
  bool singleAtom;   // the only atom in play (cur_atom is this slot): more debug text
  bool single() const { return singleAtom; }
};

// Runs the strategy of `kind` (nothing for a placeholder).
void runStrategy(AtomKind kind, StrategyContext& c);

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
