// What the strategies that read nothing but the spin history proposed at each spin, kept so that a
// later replay of the same spins (a switch change, a trial pass with another atom set, a step run
// again after an undo) reads it back instead of working it out again. Entries are forgotten from
// the first spin where the history changed; the engine says where that is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tables.h"

namespace korvex {

enum class AtomKind;

class ProposalTable {
 public:
  // Whether proposals of this kind depend on the history alone (4x4 keeps groups of its own).
  static bool keeps(AtomKind kind) { return indexOf(kind) >= 0; }

  // Forgets every entry of spin `from` and later: the history changed there.
  void forgetFrom(std::size_t from);

  // The proposal of `kind` at spin s into `out` (and Signatur's AX into `ax`), and its numbers as a
  // set into `set`; false when it is not known.
  bool recall(AtomKind kind, int s, IntList& out, int& ax, std::uint64_t& set) const {
    const int k = indexOf(kind);
    if (k < 0 || s < 0 || static_cast<std::size_t>(s) >= spins_) return false;
    const Entry& e = entries_[at(k, static_cast<std::size_t>(s))];
    if (e.length == kUnknown) return false;
    out.resize(e.length);
    for (std::size_t i = 0; i < e.length; ++i) out[i] = e.numbers[i];
    set = e.set;
    if (k == kSignaturIndex) ax = e.ax;
    return true;
  }
  // Keeps what `kind` proposed at spin s. A proposal too long for an entry is not kept.
  void remember(AtomKind kind, int s, const IntList& proposal, int ax);

  static constexpr int kKinds = 9;

 private:
  static constexpr std::size_t kEntryNumbers = 30;
  static constexpr std::uint8_t kUnknown = 0xFF;
  struct Entry {
    std::uint64_t set = 0;  // the numbers as a bit set
    std::uint8_t length = kUnknown;
    std::int8_t ax = 0;
    std::array<std::uint8_t, kEntryNumbers> numbers{};
  };
  // Kinds in AtomKind order: 4x4, the nine kept ones, the placeholder.
  static int indexOf(AtomKind kind) {
    const int k = static_cast<int>(kind) - 1;
    return k >= 0 && k < kKinds ? k : -1;
  }
  static constexpr int kSignaturIndex = 7;
  static std::size_t at(int k, std::size_t spin) { return spin * kKinds + static_cast<std::size_t>(k); }

  std::size_t spins_ = 0;       // spins with room in entries_
  std::vector<Entry> entries_;  // spin by spin, kind by kind
};

}  // namespace korvex
