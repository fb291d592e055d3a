#include "proposal_table.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine.h"
#include "replay_step.h"

namespace korvex {

namespace {
constexpr std::array<AtomKind, ProposalTable::kKinds> kKept = {
    AtomKind::Comb,  AtomKind::Mirror,  AtomKind::SHot,     AtomKind::Net,  AtomKind::G17,
    AtomKind::Math2, AtomKind::PreClos, AtomKind::Signatur, AtomKind::DCold};
// The table indexes the kept kinds by their place in AtomKind (see indexOf).
constexpr bool keptInKindOrder() {
  for (std::size_t k = 0; k < kKept.size(); ++k) {
    if (static_cast<std::size_t>(kKept[k]) != k + 1) return false;
  }
  return kKept[7] == AtomKind::Signatur;
}
static_assert(keptInKindOrder());

}  // namespace

ProposalTable::ProposalTable(const ProposalTable& other)
    : history_(other.history_),
      stride_(other.stride_),
      spins_(other.spins_),
      entries_(other.entries_),
      known_(other.known_) {}

ProposalTable& ProposalTable::operator=(const ProposalTable& other) {
  if (this != &other) {
    finishFill();
    history_ = other.history_;
    stride_ = other.stride_;
    spins_ = other.spins_;
    entries_ = other.entries_;
    known_ = other.known_;
  }
  return *this;
}

ProposalTable::ProposalTable(ProposalTable&& other) noexcept {
  take(other);
}

ProposalTable& ProposalTable::operator=(ProposalTable&& other) noexcept {
  if (this != &other) {
    finishFill();
    take(other);
  }
  return *this;
}

void ProposalTable::take(ProposalTable& other) {
  other.finishFill();
  history_ = std::move(other.history_);
  stride_ = std::exchange(other.stride_, 0);
  spins_ = std::exchange(other.spins_, 0);
  entries_ = std::move(other.entries_);
  known_ = std::move(other.known_);
}

ProposalTable::~ProposalTable() {
  finishFill();
}

void ProposalTable::follow(std::span<const int> history) {
  finishFill();
  const auto changed = std::mismatch(history_.begin(), history_.end(), history.begin(), history.end()).first;
  const auto common = static_cast<std::size_t>(changed - history_.begin());
  const std::size_t kept = std::min(common, spins_);
  const std::size_t n = history.size();
  if (n > stride_) {
    // Room for twice as many spins, the kept entries moved kind by kind.
    const std::size_t stride = std::max({n, 2 * stride_, std::size_t{1024}});
    std::vector<Entry> entries(kKinds * stride);
    std::vector<std::uint8_t> known(kKinds * stride, 0);
    for (int k = 0; k < kKinds; ++k) {
      const auto from = static_cast<std::ptrdiff_t>(indexOf(k, 0));
      const auto to = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k) * stride);
      std::copy_n(entries_.begin() + from, kept, entries.begin() + to);
      std::copy_n(known_.begin() + from, kept, known.begin() + to);
    }
    entries_ = std::move(entries);
    known_ = std::move(known);
    stride_ = stride;
  } else {
    for (int k = 0; k < kKinds; ++k) {
      std::fill(known_.begin() + static_cast<std::ptrdiff_t>(indexOf(k, kept)),
                known_.begin() + static_cast<std::ptrdiff_t>(indexOf(k, spins_)), std::uint8_t{0});
    }
  }
  spins_ = n;
  history_.assign(history.begin(), history.end());
}

void ProposalTable::startFill() {
  finishFill();
  std::size_t from = 0;
  const std::size_t spins = spins_;
  auto allKnown = [&](std::size_t s) {
    for (int k = 0; k < kKinds; ++k) {
      if (known_[indexOf(k, s)] == 0) return false;
    }
    return true;
  };
  while (from < spins && allKnown(from)) ++from;
  if (spins - from < kFillThreshold || std::thread::hardware_concurrency() < 2) return;
  fillFrom_ = from;
  fillTo_ = spins;
  fillDone_ = std::make_unique<std::atomic<std::size_t>>(from);
  try {
    filler_ = std::jthread([this, from](std::stop_token stop) { fill(from, stop); });
  } catch (const std::system_error&) {
    fillDone_.reset();  // no thread to be had: the replay works everything out itself
    fillFrom_ = fillTo_ = 0;
  }
}

void ProposalTable::finishFill(bool stop) {
  if (!fillDone_) return;
  if (filler_.joinable()) {
    if (stop) filler_.request_stop();
    filler_.join();
  }
  const std::size_t done = fillDone_->load(std::memory_order_acquire);
  const std::size_t end = std::min(done, spins_);
  for (int k = 0; k < kKinds && fillFrom_ < end; ++k) {
    std::fill(known_.begin() + static_cast<std::ptrdiff_t>(indexOf(k, fillFrom_)),
              known_.begin() + static_cast<std::ptrdiff_t>(indexOf(k, end)), std::uint8_t{1});
  }
  fillDone_.reset();
  fillFrom_ = fillTo_ = 0;
}

// The fill's thread: every kept strategy at every spin from `from` on, as a replay over the full
// history runs it. What the strategies write besides their proposals goes to a record and a list
// of the thread's own; of it only Signatur's AX is kept.
void ProposalTable::fill(std::size_t from, std::stop_token stop) {
  try {
    tAtom_DB scratch;
    IntList marked;
    const std::span<const int> history(history_);
    const int n = static_cast<int>(history.size());
    IntList prognoz;
    prognoz.reserve(64);
    std::string unused;
    HistoryWalk walk;
    for (int s = 0; s < static_cast<int>(from); ++s) walk.advance(history, s);
    for (int s = static_cast<int>(from); s < n && !stop.stop_requested(); ++s) {
      walk.advance(history, s);
      Engine::Spin sp = Engine::Spin::at(history, s, walk);
      sp.keepsDebug = false;
      sp.setHistory(history.first(static_cast<std::size_t>(s) + 1), walk);
      for (int k = 0; k < kKinds; ++k) {
        marked.clear();
        prognoz.clear();
        StrategyContext c{scratch, -1, sp, DebugText(unused, false), prognoz, marked, false};
        runStrategy(kindAt(k), c);
        store(k, s, prognoz, scratch.AX);  // one that does not fit is left to the replay
      }
      fillDone_->store(static_cast<std::size_t>(s) + 1, std::memory_order_release);
    }
  } catch (...) {
    // What was filled stays; the replay works out the rest itself.
  }
}

void ProposalTable::remember(AtomKind kind, int s, const IntList& proposal, int ax) {
  const int k = indexOf(kind);
  if (k < 0 || s < 0 || static_cast<std::size_t>(s) >= spins_) return;
  const auto spin = static_cast<std::size_t>(s);
  const std::size_t at = indexOf(k, spin);
  if (fillDone_ && spin >= fillFrom_ && spin < fillTo_) return;  // the fill's thread writes these
  if (store(k, s, proposal, ax)) known_[at] = 1;
}

bool ProposalTable::store(int k, int s, const IntList& proposal, int ax) {
  Entry& e = entries_[indexOf(k, static_cast<std::size_t>(s))];
  e.length = kNotKept;
  if (proposal.size() > kEntryNumbers || ax < -128 || ax > 127) return false;
  std::uint64_t set = 0;
  for (std::size_t i = 0; i < proposal.size(); ++i) {
    const int x = proposal[i];
    if (x < 0 || x >= kNumbers) return false;  // only table numbers fit a byte
    e.numbers[i] = static_cast<std::uint8_t>(x);
    set |= std::uint64_t{1} << x;
  }
  e.set = set;
  e.ax = static_cast<std::int8_t>(ax);
  e.length = static_cast<std::uint8_t>(proposal.size());
  return true;
}

}  // namespace korvex
