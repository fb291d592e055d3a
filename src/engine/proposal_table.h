// What the strategies that read nothing but the spin history proposed at each spin of a replay,
// kept so that the next replay of the same history (the next input, an expert review's trial
// passes) reads it back instead of working it out again. Entries are filled as a replay works
// them out, or ahead of a long replay by a second thread, and forgotten from the first spin
// where the history changed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "tables.h"

namespace korvex {

enum class AtomKind;

class ProposalTable {
 public:
  ProposalTable() = default;
  // Copies carry the entries, never a running fill.
  ProposalTable(const ProposalTable& other);
  ProposalTable& operator=(const ProposalTable& other);
  ProposalTable(ProposalTable&& other) noexcept;
  ProposalTable& operator=(ProposalTable&& other) noexcept;
  ~ProposalTable();

  // Whether proposals of this kind depend on the history alone (4x4 keeps groups of its own).
  static bool keeps(AtomKind kind) { return indexOf(kind) >= 0; }

  // Makes the table follow `history` (values already brought into 0..36): entries of spins
  // from the first changed value on are forgotten.
  void follow(std::span<const int> history);
  // Starts a second thread filling every entry not yet known, when enough are missing to be
  // worth it. The history and the table's size stay fixed until finishFill().
  void startFill();
  // Waits for the fill's thread to finish its spins, or stops it early when `stop`; what it
  // finished stays known.
  void finishFill(bool stop = true);

  // The proposal of `kind` at spin s into `out` (and Signatur's AX into `ax`), and its numbers as a
  // set into `set`; false when it is not known yet.
  bool recall(AtomKind kind, int s, IntList& out, int& ax, std::uint64_t& set) const {
    const int k = indexOf(kind);
    const auto spin = static_cast<std::size_t>(s);
    if (k < 0 || s < 0 || spin >= spins_) return false;
    const std::size_t at = indexOf(k, spin);
    if (known_[at] == 0 && !filledByThread(spin)) return false;
    const Entry& e = entries_[at];
    if (e.length == kNotKept) return false;
    out.resize(e.length);
    for (std::size_t i = 0; i < e.length; ++i) out[i] = e.numbers[i];
    set = e.set;
    if (k == kSignaturIndex) ax = e.ax;
    return true;
  }
  // Keeps what `kind` proposed at spin s. A proposal too long for an entry is not kept, nor one
  // the running fill is responsible for.
  void remember(AtomKind kind, int s, const IntList& proposal, int ax);

  static constexpr int kKinds = 9;

 private:
  static constexpr std::size_t kEntryNumbers = 30;
  static constexpr std::uint8_t kNotKept = 0xFF;
  // Spins missing before a thread is worth starting.
  static constexpr std::size_t kFillThreshold = 512;
  struct Entry {
    std::uint64_t set;    // the numbers as a bit set
    std::uint8_t length;  // or kNotKept
    std::int8_t ax;
    std::array<std::uint8_t, kEntryNumbers> numbers;
  };
  // Kinds in AtomKind order: 4x4, the nine kept ones, the placeholder.
  static int indexOf(AtomKind kind) {
    const int k = static_cast<int>(kind) - 1;
    return k >= 0 && k < kKinds ? k : -1;
  }
  static constexpr int kSignaturIndex = 7;
  static AtomKind kindAt(int index) { return static_cast<AtomKind>(index + 1); }
  void take(ProposalTable& other);  // moves the entries of `other` here, leaving it empty
  bool filledByThread(std::size_t spin) const {
    return fillDone_ && spin >= fillFrom_ && spin < fillDone_->load(std::memory_order_acquire);
  }
  // Writes an entry; false (and the entry marked kNotKept) when the proposal does not fit.
  bool store(int k, int s, const IntList& proposal, int ax);
  void fill(std::size_t from, std::stop_token stop);

  std::vector<int> history_;  // the history the entries were worked out for
  // Kind by kind, `stride_` spins each, so threads filling different kinds never write the same
  // cache line. `spins_` spins are in use.
  std::size_t indexOf(int k, std::size_t spin) const { return static_cast<std::size_t>(k) * stride_ + spin; }
  std::size_t stride_ = 0;
  std::size_t spins_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::uint8_t> known_;  // per entry, whether it is known

  // The running fill: spins [fillFrom_, fillDone_) are complete; only its thread writes them.
  std::size_t fillFrom_ = 0;
  std::size_t fillTo_ = 0;
  std::unique_ptr<std::atomic<std::size_t>> fillDone_;
  std::jthread filler_;
};

}  // namespace korvex
