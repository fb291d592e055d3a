/*
 * Keeps proposals in one flat array of kKinds entries per spin: remember grows it to reach a spin,
 * forgetFrom cuts it back, and an entry counts as absent until its length is written.
 */
#include "proposal_table.h"

#include "engine.h"

namespace korvex {

// The table indexes the kept kinds by their place in AtomKind, right after 4x4 (see indexOf).
static_assert(static_cast<int>(AtomKind::FourByFour) == 0 && static_cast<int>(AtomKind::Comb) == 1 &&
              static_cast<int>(AtomKind::Signatur) == 8 && static_cast<int>(AtomKind::DCold) == 9 &&
              static_cast<int>(AtomKind::None) == ProposalTable::kKinds + 1);

void ProposalTable::forgetFrom(std::size_t from) {
  if (from >= spins_) return;
  spins_ = from;
  entries_.resize(spins_ * kKinds);
}

void ProposalTable::remember(AtomKind kind, int s, const IntList& proposal, int ax) {
  const int k = indexOf(kind);
  if (k < 0 || s < 0) return;
  const auto spin = static_cast<std::size_t>(s);
  // Spins skipped over get default entries, which are unknown.
  if (spin >= spins_) {
    spins_ = spin + 1;
    entries_.resize(spins_ * kKinds);
  }
  Entry& e = entries_[at(k, spin)];
  // Marked unknown first and given its length last, so an early return below leaves a half-written
  // entry that recall refuses.
  e.length = kUnknown;
  if (proposal.size() > kEntryNumbers || ax < -128 || ax > 127) return;
  std::uint64_t set = 0;
  for (std::size_t i = 0; i < proposal.size(); ++i) {
    const int x = proposal[i];
    if (x < 0 || x >= kNumbers) return;  // only table numbers fit a byte
    e.numbers[i] = static_cast<std::uint8_t>(x);
    set |= std::uint64_t{1} << x;
  }
  e.set = set;
  e.ax = static_cast<std::int8_t>(ax);
  e.length = static_cast<std::uint8_t>(proposal.size());
}

}  // namespace korvex
