// One step of the calculation cycle: score the previous advice, choose the top atoms, let the
// warmed-up atoms propose and stake, and combine the overall bet. Sections: kinds and set-up;
// the step; history lines; scoring; top atoms; summary line. Keeping the state between steps
// is fold.cpp's.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "helpers.h"
#include "replay_step.h"
#include "stakes.h"

namespace korvex {

// ---- Kinds and set-up -------------------------------------------------------------------------

AtomKind atomKindOf(const std::string& name) {
  // Spellings must match exactly: "S-Hot" is found, while the tile's "SHot" or a locked slot's
  // "Lock" ends as None.
  static const std::array<std::pair<const char*, AtomKind>, 10> kNames = {{
      {"4x4", AtomKind::FourByFour},
      {"Comb", AtomKind::Comb},
      {"Mirror", AtomKind::Mirror},
      {"S-Hot", AtomKind::SHot},
      {"Net", AtomKind::Net},
      {"G-17", AtomKind::G17},
      {"Math-2", AtomKind::Math2},
      {"Pre-clos", AtomKind::PreClos},
      {"Signatur", AtomKind::Signatur},
      {"DCold", AtomKind::DCold},
  }};
  for (const auto& [n, k] : kNames) {
    if (name == n) return k;
  }
  return AtomKind::None;
}

// An atom starts working once the visible history is longer than this value, so Comb's 4 means at
// least five spins. The -1 of None tells playAtom not to start it at all.
int warmUpThreshold(AtomKind kind) {
  switch (kind) {
    case AtomKind::FourByFour:
    case AtomKind::Math2:
      return 1;
    case AtomKind::G17:
    case AtomKind::Signatur:
    case AtomKind::Net:
      return 2;
    case AtomKind::SHot:
    case AtomKind::Mirror:
      return 3;
    case AtomKind::Comb:
      return 4;
    case AtomKind::PreClos:
      return 5;
    case AtomKind::DCold:
      return 10;
    case AtomKind::None:
      return -1;
  }
  throw std::logic_error("warmUpThreshold: unknown atom kind");
}

void appendInt(std::string& text, int v) {
  // A 32-bit int needs at most 11 characters with its sign, so the conversion always fits.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  text.append(buf, r.ptr);
}

Engine::Engine() {
  initAtoms(-1);
  initOVERALL();
  // Runs after initAtoms, because the names come from the records, those of the locked slots
  // included.
  for (int i = 0; i < cAtoms_all; ++i) {
    Atoms[static_cast<std::size_t>(i)].name = Atom_DB[static_cast<std::size_t>(i)].name;
    Atoms[static_cast<std::size_t>(i)].mat = Atom_DB[static_cast<std::size_t>(i)].mat;
  }
}

// A negative numAtom resets all the real slots, any other value just the matching one. The carry
// and the marks must go with the record: the marks are byte offsets into debug_histA, which the
// reset has emptied. The locked slots are rewritten on every call.
void Engine::initAtoms(int numAtom) {
  for (int i = 0; i < cAtoms_click; ++i) {
    if (numAtom < 0 || numAtom == i) {
      resetAtomSlot(Atom_DB[static_cast<std::size_t>(i)], i);
      stakeCarry_[static_cast<std::size_t>(i)] = StakeCarry{};
      marks_[static_cast<std::size_t>(i)] = LineMarks{};
    }
  }
  for (int i = cAtoms_click; i < cAtoms_all; ++i) {
    tAtom_DB& a = Atom_DB[static_cast<std::size_t>(i)];
    a.name = "Lock";
    a.note = info_debug;
    a.mat = "matModLock";
    a.sleepA = 0;
  }
}

// Makes the records complete on their own before the carries are dropped. While arFollowsRx is
// set, the staked list exists only as bet_nums_RX, so it is copied back first; otherwise that bet
// would look empty to whoever reads bet_nums_ar next.
void Engine::settleCarries() {
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    StakeCarry& c = stakeCarry_[t];
    if (c.arFollowsRx) Atom_DB[t].bet_nums_ar = Atom_DB[t].bet_nums_RX;
    c = StakeCarry{};
    recalledSet_[t] = RecalledSet{};
  }
  overallCarry_.valid = false;
}

void Engine::initOVERALL() {
  ch_kill = " ";
  arStreet.fill(0);
  resetOverall(Bets_OVERALL, flag_StopWin);
  // The old marks are offsets into debug_histO, which has just been emptied.
  marks_[kOverallLine] = LineMarks{};
}

// Builds the 0/1 selection that SetAtomsTable reads at each step. Slots 1 to 3 first take
// always_run from their tile, so one that is switched off there stays off; in the other slots a
// set always_run forces the tile on.
void Engine::Init_AtomsTMP() {
  ar_AtomsTMP.assign(cAtoms_click, 0);
  for (int i = 1; i <= 3; ++i)
    Atom_DB[static_cast<std::size_t>(i)].always_run = Atoms[static_cast<std::size_t>(i)].ready;
  for (int i = 0; i < cAtoms_click; ++i) {
    auto& atom = Atoms[static_cast<std::size_t>(i)];
    if (Atom_DB[static_cast<std::size_t>(i)].always_run) atom.ready = true;
    ar_AtomsTMP[static_cast<std::size_t>(i)] = atom.ready ? 1 : 0;
  }
}

void Engine::SetAtomsTable() {
  // A short or missing selection switches the missing slots off.
  for (std::size_t i = 0; i < cAtoms_click; ++i) {
    Atoms[i].ready = i < ar_AtomsTMP.size() && ar_AtomsTMP[i] == 1;
  }
}

// Reads back from the newest spin, so tablo24[0] is the latest number. With 30 spins it visits
// indexes 29 down to 6; with 3 it visits 2 down to 0 and leaves the other places untouched. An
// empty history gives zero lengths and an empty set.
void Engine::Spin::setHistory(std::span<const int> history) {
  tek = history;
  const int len = static_cast<int>(history.size());
  len24 = std::min(24, len);
  len10 = std::min(10, len);
  seen24 = 0;
  for (int i = 0; i < len24; ++i) {
    const int x = history[static_cast<std::size_t>(len - 1 - i)];
    tablo24[static_cast<std::size_t>(i)] = x;
    // A number outside 0..36 stays in tablo24 but gets no bit, which also keeps the shift in
    // range.
    if (x >= 0 && x < kNumbers) seen24 |= std::uint64_t{1} << x;
  }
}

// Fills in only what scoring needs. The history view comes later through setHistory, because
// scoreOverall may first decide that the atoms see no history on this spin.
Engine::Spin Engine::Spin::at(std::span<const int> history, int s, const HistoryWalk& walk) {
  Spin sp;
  sp.s = s;
  sp.newspin = history[static_cast<std::size_t>(s)];
  sp.jumpLastZeroed = walk.lastZeroed;
  return sp;
}

// Takes over the window the walk already holds instead of rereading spins, so the walk must have
// been advanced through the last spin of this history.
void Engine::Spin::setHistory(std::span<const int> history, const HistoryWalk& walk) {
  tek = history;
  tablo24 = walk.newestFirst;
  len24 = walk.length;
  len10 = std::min(10, walk.length);
  seen24 = walk.seen;
}

// Spins must be fed in order and once each, since the window and its counts build on the spins
// before.
void HistoryWalk::advance(std::span<const int> history, int s) {
  const int x = history[static_cast<std::size_t>(s)];
  if (s >= 1) {
    // The distance is signed, so 18 is added to make an index: -18 gives 0 and 18 gives 36. The
    // first spin has no predecessor and so no jump.
    const int k = dist_wheel(history[static_cast<std::size_t>(s - 1)], x, wheelTrack()) + 18;
    // Clearing the lowest set bit each round visits only the set bits: binary 10100 handles
    // buckets 2 and 4.
    for (std::uint64_t z = jumpBucketsZeroedBy()[static_cast<std::size_t>(k)]; z != 0; z &= z - 1) {
      lastZeroed[static_cast<std::size_t>(std::countr_zero(z))] = s;
    }
  }
  // In a full window the oldest number leaves before the shift below overwrites it. Its bit is
  // cleared only when its count reaches zero, as the same number may still stand elsewhere in the
  // window.
  if (length == kLength) {
    const auto oldest = static_cast<std::size_t>(newestFirst[kLength - 1]);
    if (--counts[oldest] == 0) seen &= ~(std::uint64_t{1} << oldest);
  } else {
    ++length;
  }
  // The ranges overlap, so the copy must run from the back; a forward copy would repeat the first
  // value through the whole window.
  std::copy_backward(newestFirst.begin(), newestFirst.begin() + (kLength - 1), newestFirst.end());
  newestFirst[0] = x;
  ++counts[static_cast<std::size_t>(x)];
  seen |= std::uint64_t{1} << x;
}

// ---- The step ---------------------------------------------------------------------------------

void Engine::beginRun() {
  // Must come first: it writes postponed lists back and invalidates the overall carry that is
  // rebuilt below.
  settleCarries();
  replaying_ = reuseStepSummaries;
  // Both overall lists hold ascending table numbers (combineOverall writes them so).
  const tBets_OVERALL& o = Bets_OVERALL;
  // The sets describe the lists left by the last step, because the first step of this run scores
  // exactly those.
  overallCarry_ =
      OverallCarry{replaying_, 0, 0, numberSetOf(o.bet_nums_ar).bits, numberSetOf(o.bet_nums_RX).bits};
}

// Scores the advice standing before spin s, then makes the next one. Scoring must come first: it
// reads and then clears the old proposals and chips, and chooseTopAtoms ranks by the cre_max it
// may have raised. The walk advances once per call, so steps must follow the spins in order.
void Engine::step(int s, const StepTexts& texts) {
  // Frees mark places before scoring adds those of spin s; only marks of s - 3 and later are left.
  settleHistoryLines(s);
  walk_.advance(ar_Stat, s);
  tekLen_ = s + 1;
  ar_BetsAlways.clear();
  SetAtomsTable();
  debuginfo.clear();
  sosedi_red.clear();

  Spin sp = Spin::at(ar_Stat, s, walk_);
  sp.keepsDebug = shownTextsWanted && (texts.shown || !trimDebugWork);
  if (trimDebugWork) {
    sp.keepsOverallHistory = texts.overallHistory;
    sp.keepsAtomHistory = texts.atomHistory;
  }

  scoreOverall(sp);           // may start afresh at a new overall maximum, emptying ar_Stat_tek
  overallCarry_.always = 0;   // ar_BetsAlways was emptied above
  overallCarry_.chipped = 0;  // and the overall chips by the scoring
  scoreAtoms(sp);
  chooseTopAtoms();
  const std::span<const int> tek(ar_Stat.data(), static_cast<std::size_t>(tekLen_));
  // The length differs from s + 1 only after a new overall maximum has set it to 0. The walk still
  // covers the full history, so the empty view has to be built by the plain scan.
  if (tekLen_ == s + 1) {
    sp.setHistory(tek, walk_);
  } else {
    sp.setHistory(tek);
  }

  int readyCount = 0;
  int readySlot = -1;
  for (int m = 0; m < cAtoms_click; ++m) {
    if (Atoms[static_cast<std::size_t>(m)].ready) {
      ++readyCount;
      readySlot = m;
    }
  }
  // With exactly one atom on, finish() leaves the debug text as the step wrote it. With none or
  // several this is -1, and finish() puts the summary line there.
  cur_atom = (readyCount == 1) ? readySlot : -1;

  for (int m = 0; m < cAtoms_click; ++m) {
    if (Atoms[static_cast<std::size_t>(m)].ready) playAtom(m, sp, prognoz_);
  }
  combineOverall(sp);
}

void Engine::finish() {
  if (cur_atom != -1) return;
  if (shownTextsWanted) {
    debuginfo = summaryLine();
  } else {
    Bets_OVERALL.width_bet = sizeBetsField(Bets_OVERALL.bet_nums_ar);  // as the summary line leaves it
  }
}

void runStrategy(AtomKind kind, StrategyContext& c) {
  switch (kind) {
    case AtomKind::FourByFour:
      runFourByFour(c);
      break;
    case AtomKind::Comb:
      runComb(c);
      break;
    case AtomKind::Mirror:
      runMirror(c);
      break;
    case AtomKind::SHot:
      runSHot(c);
      break;
    case AtomKind::Net:
      runNet(c);
      break;
    case AtomKind::G17:
      runG17(c);
      break;
    case AtomKind::Math2:
      runMath2(c);
      break;
    case AtomKind::PreClos:
      runPreClos(c);
      break;
    case AtomKind::Signatur:
      runSignatur(c);
      break;
    case AtomKind::DCold:
      runDCold(c);
      break;
    case AtomKind::None:
      break;
  }
}

// Returns false while the atom is still cold. Once in_work is set the threshold is no longer
// tested, so a warmed-up atom still plays on a spin with a short history. A restart at a new
// overall maximum leaves no visible spins, so no atom can warm up on that spin.
bool Engine::playAtom(int slot, const Spin& sp, IntList& prognoz) {
  tAtom_DB& atom = Atom_DB[static_cast<std::size_t>(slot)];
  const AtomKind kind = kinds_[static_cast<std::size_t>(slot)];
  const int threshold = warmUpThreshold(kind);
  if (!atom.in_work && threshold >= 0 && tekLen_ > threshold) atom.in_work = true;
  if (!atom.in_work) return false;
  runAtom(slot, kind, sp, prognoz);
  stakeAtom(slot, sp);
  return true;
}

void Engine::runAtom(int slot, AtomKind kind, const Spin& sp, IntList& prognoz) {
  tAtom_DB& atom = Atom_DB[static_cast<std::size_t>(slot)];
  prognoz.clear();
  // Over the full history a strategy that reads nothing else proposes what it proposed the last
  // time this spin was replayed; the spin whose debug text is shown is always worked out.
  const bool tabled = replaying_ && tekLen_ == sp.s + 1 && ProposalTable::keeps(kind);
  RecalledSet& recalled = recalledSet_[static_cast<std::size_t>(slot)];
  // A failed recall writes nothing, so the strategy below still starts with an empty prognoz and
  // the atom's current AX.
  recalled.recalled =
      tabled && !sp.keepsDebug && proposals_.recall(kind, sp.s, prognoz, atom.AX, recalled.bits);
  if (recalled.recalled) {
    // An empty proposal is a known answer too: it returns without running the strategy and leaves
    // the atom's list as it is.
    if (!prognoz.empty()) atom.bet_nums_ar.swap(prognoz);
    return;
  }
  StrategyContext c{
      atom, slot, sp, DebugText(debuginfo, sp.keepsDebug), prognoz, sosedi_red, cur_atom == slot};
  runStrategy(kind, c);
  // Stored before the swap below, after which prognoz would hold the atom's previous list.
  if (tabled) proposals_.remember(kind, sp.s, prognoz, atom.AX);
  // Hand the list over rather than copy it; prognoz is emptied before its next use.
  if (!prognoz.empty()) atom.bet_nums_ar.swap(prognoz);
}

// ---- History lines ----------------------------------------------------------------------------

std::string& Engine::historyLine(std::size_t line) {
  return line == kOverallLine ? Bets_OVERALL.debug_histO : Atom_DB[line].debug_histA;
}

// Notes the byte offset where the text of spin s begins, so the line can later be cut there
// without a search. It has to be called before that text is appended.
void Engine::markHistoryLine(std::size_t line, int s) {
  LineMarks& m = marks_[line];
  if (m.count == static_cast<int>(m.at.size())) {
    throw std::logic_error("history line marked more often than spins were settled");
  }
  m.at[static_cast<std::size_t>(m.count++)] = {s, static_cast<std::uint32_t>(historyLine(line).size())};
}

// Cuts each line at its newest mark that is at least four spins old. At s = 10 with marks of spins
// 6 to 9, the mark of 6 qualifies: the text before it goes, the text of spin 6 stays, and the
// marks of 7, 8 and 9 are kept.
void Engine::settleHistoryLines(int s) {
  // A mark of spin s - 4 or earlier is in effect once spin s is in the history.
  for (std::size_t line = 0; line < marks_.size(); ++line) {
    LineMarks& m = marks_[line];
    int k = 0;
    while (k < m.count && m.at[static_cast<std::size_t>(k)].first <= s - 4) ++k;
    if (k == 0) continue;
    const std::uint32_t cut = m.at[static_cast<std::size_t>(k - 1)].second;
    historyLine(line).erase(0, cut);
    // The later marks move to the front and their offsets shrink by the erased bytes: after a cut
    // of 40, offset 55 becomes 15.
    for (int j = k; j < m.count; ++j) {
      const auto [spin, at] = m.at[static_cast<std::size_t>(j)];
      m.at[static_cast<std::size_t>(j - k)] = {spin, at - cut};
    }
    m.count -= k;
  }
}

// ---- Scoring the advice of the previous spin ---------------------------------------------------

void Engine::scoreOverall(const Spin& sp) {
  tBets_OVERALL& o = Bets_OVERALL;
  const int spin = sp.newspin;
  o.creditT = o.credit;
  o.width_bet = 0;
  tekWinOverall = 0;
  markHistoryLine(kOverallLine, sp.s);
  DebugText hist(o.debug_histO, sp.keepsOverallHistory);
  hist << " \xE2\x97\xAF" << spin;  // " ◯"
  if (o.bet_nums_ar.empty()) {
    hist << "\xE2\x9D\x8C";  // "❌"
  } else {
    hist << "\xE2\x9C\x85" << static_cast<int>(o.bet_nums_ar.size()) << "^";  // "✅"
  }
  // Saved before the chips are cleared further down.
  o.bet_money_ar_old = o.bet_money_ar;

  // In a replay both lists are ascending table numbers that combineOverall left as sets.
  const OverallCarry& carry = overallCarry_;
  Mark mark = Mark::None;
  // Judged first as an unstaked prediction; if a staked list exists, the block below replaces both
  // the mark and the width.
  if (!o.bet_nums_RX.empty()) {
    o.width_bet = carry.valid ? bitCount(carry.rxBits) : sizeBetsField(o.bet_nums_RX);
    const bool hit = carry.valid ? ((carry.rxBits >> spin) & 1U) != 0 : in_array(spin, o.bet_nums_RX);
    mark = hit ? Mark::VirtualWin : Mark::VirtualLoss;
  }
  if (!o.bet_nums_ar.empty()) {
    const int width = carry.valid ? bitCount(carry.arBits) : sizeBetsField(o.bet_nums_ar);
    o.width_bet = width;
    // The width is added on every staked bet and a hit takes 37 back, so a 12-number bet moves the
    // counter by +12 on a loss and -25 on a win. The floor of 1 is applied near the end.
    o.bet_combO += width;
    const bool hit = carry.valid ? ((carry.arBits >> spin) & 1U) != 0 : in_array(spin, o.bet_nums_ar);
    if (hit) {
      mark = Mark::Win;
      hist << "W";
      o.bet_winO -= 1;
      o.bet_combO -= 37;
      const int win = 36 * o.bet_money_ar[static_cast<std::size_t>(spin)];
      tekWinOverall = win;
      // No stake is subtracted here, so 5 chips on the number add 180.
      o.credit += win;
      o.dynamics_ar.push_back(o.credit);
      if (o.cre_finish < 0 && o.credit > 0) o.bet_combO = 1;
      // Equalling the old maximum does not restart the atoms. The call comes after the counter
      // changes above because it sets both counters to 1.
      if (o.credit > o.cre_max) newOverallMaximum(sp);
    } else {
      mark = Mark::Loss;
      o.bet_winO += 1;
    }
  }
  hist << markText(mark);
  // A mark goes in on every spin, None included, so the strip length counts the scored spins.
  o.WL.append(mark, o.width_bet);

  if (o.credit > o.stop_win) {
    hist << " \xE2\x96\xB2";  // " ▲"
    o.bet_combO = 1;
    o.bet_winO = 1;
    // The next limit is set on top of the current credit: a credit of 620 past a stop_win of 500
    // gives cOverall_win 620 and stop_win 1240.
    o.cOverall_win = std::abs(o.credit);
    o.cOverall_loss = -500;
    o.stop_win = o.credit + std::abs(o.credit);
    o.stop_loss = -500;
  }
  o.bet_nums_ar.clear();
  if (carry.valid) {
    clearChips(o.bet_money_ar, carry.arBits);  // chips sit on the proposal only
  } else {
    o.bet_money_ar.fill(0);
  }
  // Emptied only now, because clearChips needed these bits to find the chips.
  overallCarry_.arBits = 0;
  if (o.bet_combO < 1) o.bet_combO = 1;
  if (o.bet_winO < 0) o.bet_winO = 0;
  o.cAnPlenMaxO = creditLadder(o.credit, o.cAnPlenMaxO);
}

void Engine::newOverallMaximum(const Spin& sp) {
  tBets_OVERALL& o = Bets_OVERALL;
  o.cre_max = o.credit;
  DebugText(o.debug_histO, sp.keepsOverallHistory) << "\xE2\x9F\xB0";  // "⟰"
  o.bet_combO = 1;
  o.bet_winO = 1;
  // The global loss stop trails the peak by 1000, so a maximum of 1500 puts it at 500.
  o.stop_global_loss = o.cre_max - 1000;
  o.start_plusO = sp.s;
  tekLen_ = 0;  // the atoms restart and see no history for the rest of this spin
  // Their growing lists are kept aside, so a step back before this spin finds them again.
  AtomLists& lists = retired_.emplace_back();
  // Moved out before initAtoms, which would otherwise clear them. Each restart adds one retired_
  // entry.
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    lists.dynamics[t] = std::move(Atom_DB[t].dynamics_ar);
    lists.WL[t] = std::move(Atom_DB[t].WL);
  }
  initAtoms(-1);
  // The reset took always_run from the catalogue, where slots 1 to 3 are on, so the choice made on
  // their tiles is put back.
  for (int i = 1; i <= 3; ++i)
    Atom_DB[static_cast<std::size_t>(i)].always_run = Atoms[static_cast<std::size_t>(i)].ready;
}

// Settles each ready atom's own bet and clears it for the next proposal. Switched-off atoms are
// skipped, so their strips do not grow. If scoreOverall has just restarted the atoms, in_work is
// false for all of them here and each ready one gets just the arrow.
void Engine::scoreAtoms(const Spin& sp) {
  const int spin = sp.newspin;
  for (int t = 0; t < cAtoms_click; ++t) {
    if (!Atoms[static_cast<std::size_t>(t)].ready) continue;
    tAtom_DB& a = Atom_DB[static_cast<std::size_t>(t)];
    if (!a.in_work) {
      a.debug_histA += "\xE2\x9E\xA1";  // "➡"
      continue;
    }
    markHistoryLine(static_cast<std::size_t>(t), sp.s);
    DebugText hist(a.debug_histA, sp.keepsHistoryOf(t));
    hist << " \xE2\x97\xAF" << spin;  // " ◯"

    StakeCarry& carry = stakeCarry_[static_cast<std::size_t>(t)];
    a.width_bet = 0;
    Mark mark = Mark::None;
    if (!a.bet_nums_RX.empty()) {
      a.width_bet = carry.valid ? carry.rxWidth : sizeBetsField(a.bet_nums_RX);
      // With arFollowsRx set, the staked list equals bet_nums_RX but was not written out, so an
      // empty bet_nums_ar would not mean a missing stake.
      const bool noStake = carry.arFollowsRx ? false : a.bet_nums_ar.empty();
      hist << (noStake ? " \xE2\x97\xAB" : " \xE2\x97\xA7");  // " ◫" : " ◧"
      const bool hit = carry.valid ? ((carry.rxBits >> spin) & 1U) != 0 : in_array(spin, a.bet_nums_RX);
      mark = hit ? Mark::VirtualWin : Mark::VirtualLoss;
    }
    a.creditT = a.credit;
    int stake = 0;
    if (carry.valid) {
      stake = carry.staked;
    } else {
      for (int m : a.bet_money_ar) stake += m;
    }
    // Without chips the virtual mark stands, and neither the counters nor the credit move.
    if (stake > 0) {
      // After a placed stake the proposal and its copy are the same list (the carry knows it).
      if (!carry.valid && a.bet_nums_ar != a.bet_nums_RX) a.width_bet = sizeBetsField(a.bet_nums_ar);
      a.bet_comb += a.width_bet;
      const bool hit = carry.valid ? ((carry.rxBits >> spin) & 1U) != 0 : in_array(spin, a.bet_nums_ar);
      if (hit) {
        mark = Mark::Win;
        a.bet_win -= 1;
        a.bet_comb -= 37;
        a.credit += 36 * a.bet_money_ar[static_cast<std::size_t>(spin)];
        a.dynamics_ar.push_back(a.credit);
        if (a.credit > a.cre_max) {
          a.startMax = sp.s;
          // A new maximum halves the loss counter, while the progression counter restarts at 1.
          a.bet_win = static_cast<int>(floorDiv(a.bet_win, 2));
          a.bet_comb = 1;
          hist << " $" << a.credit << " ";
          a.cre_max = a.credit;
        }
        if (a.credit > 0) a.stop_loss = -400;
        // Wins over the scored spins since start_4W, read before this spin's mark is added.
        if (a.WL.winsInLast(0, a.WL.length() - a.start_4W) > 3) {
          // At least four earlier wins since start_4W, virtual ones included, make this the fifth
          // or later. Counting restarts from this spin, and the coin is sized from the credit, one
          // per full StartBR but at least 1.
          a.start_4W = sp.s;
          a.coin_4W = std::max(1, static_cast<int>(floorDiv(a.credit, StartBR)));
        }
        // Comes after the sizing above so that it overrides it.
        if (a.credit < 0 || flag_StopWin == 2) a.coin_4W = 1;
      } else {
        mark = Mark::Loss;
        a.bet_win += 1;
      }
    }
    hist << markText(mark);
    a.WL.append(mark, a.width_bet);

    // Reaching the limit is enough here, unlike in scoreOverall. A credit of 1300 gives cAtom_win
    // 650 and stop_win 1950; a credit of 700 gives 350, raised to 500, and so stop_win 1200. The
    // 4x4 groups are dropped as well, so they have to be built anew.
    if (a.credit >= a.stop_win) {
      hist << " \xE2\x96\xB2";  // " ▲"
      if (a.credit > 500)
        a.cAtom_win = static_cast<int>(floorDiv(std::abs(static_cast<long long>(a.credit)), 2));
      if (a.cAtom_win < 500) a.cAtom_win = 500;
      a.cAtom_loss = -400;
      a.bet_win = 1;
      a.bet_comb = 1;
      a.creditZ = a.credit;
      a.stop_win = a.creditZ + a.cAtom_win;
      a.stop_loss = -400;
      a.cre_max = a.creditZ;
      a.ar4x4.clear();
      a.ar4x4bet.clear();
    }
    a.bet_nums_ar.clear();
    // The list is now truly empty, so it may no longer stand for bet_nums_RX.
    carry.arFollowsRx = false;
    if (carry.valid) {
      // The chips sit on the staked numbers only.
      if (carry.staked != 0) clearChips(a.bet_money_ar, carry.rxBits);
    } else {
      a.bet_money_ar.fill(0);
    }
    // Reset after the clearing above, which tests it.
    carry.staked = 0;
    if (a.bet_comb < 1) a.bet_comb = 1;
    if (a.bet_win < 0) a.bet_win = 1;
    a.cAnPlenMax = creditLadder(a.credit, a.cAnPlenMax);
  }
}

// ---- Top atoms --------------------------------------------------------------------------------

void Engine::chooseTopAtoms() {
  cTopAtoms = 3;
  std::array<std::pair<int, int>, cAtoms_click> candidates;  // (slot, cre_max)
  std::size_t count = 0;
  for (int t = 0; t < cAtoms_click; ++t) {
    if (!Atoms[static_cast<std::size_t>(t)].ready) continue;
    const tAtom_DB& a = Atom_DB[static_cast<std::size_t>(t)];
    // A sleeping atom, or one whose maximum never rose above zero, is left out unless it is
    // always-run.
    if ((a.sleepA == 0 && a.cre_max > 0) || a.always_run) candidates[count++] = {t, a.cre_max};
  }
  // Counts all candidates, before the cut to three.
  allTopAtoms = static_cast<int>(count);
  // Only the leading cTopAtoms places of the sort are kept, so only their passes are run.
  const auto kept = std::min(count, static_cast<std::size_t>(cTopAtoms));
  exchangeSortLeading(std::span(candidates.data(), count), kept);
  top_Atoms.assign(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept));
  top_3Atoms.clear();
  for (const auto& pair : top_Atoms) top_3Atoms.push_back(pair.first);
  // Always-run atoms join even when the ranking left them out, so this list can exceed three:
  // ranked slots 0, 4 and 5 with 1, 2 and 3 always on give six. top_Atoms itself stays at three or
  // fewer.
  for (int t = 0; t < cAtoms_click; ++t) {
    if (Atom_DB[static_cast<std::size_t>(t)].always_run && !in_array(t, top_3Atoms)) top_3Atoms.push_back(t);
  }
}

// ---- Summary line -----------------------------------------------------------------------------

std::string Engine::summaryLine() {
  tBets_OVERALL& o = Bets_OVERALL;
  std::string line = "\xE2\x9D\xA4x";  // "❤x"
  appendInt(line, flag_StopWin);
  line += " \xE2\x9A\xA1";  // " ⚡"
  line += flag_Angry < 1 ? "OFF" : "ON";
  line += " \xE2\x8F\xB3";  // " ⏳"
  line += fl_Expert ? "ON" : "OFF";
  // Changes the record as well as the text, and it must be set before the width is printed and
  // used to pick a strip below. finish() makes the same assignment when no text is wanted, so the
  // record ends up the same either way.
  o.width_bet = sizeBetsField(o.bet_nums_ar);
  line += " \xE2\x98\x98";  // " ☘"
  line += o.WL.tail(0, 20);
  line += " \xE2\x98\x98(";
  appendInt(line, o.width_bet);
  line += ")";
  // Shows the last 20 marks of bets as wide as the current one, with "➩" for spins of another
  // width. A width of 0 picks strip 0 and repeats the marks shown before.
  line += o.WL.tail(o.width_bet, 20);
  line += "\r\n TOP-";
  appendInt(line, static_cast<int>(top_3Atoms.size()));
  line += ":";
  for (int e : top_3Atoms) {
    line += " [";
    line += Atom_DB[static_cast<std::size_t>(e)].name;
    line += " $";
    appendInt(line, Atom_DB[static_cast<std::size_t>(e)].credit);
    line += "] ";
  }
  if (!top_3Atoms.empty()) {
    line += " HIST: ";
    line += o.debug_histO;
  }
  return line;
}

}  // namespace korvex
