#include "backtest/session_play.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "engine/expert_choice.h"
#include "session/quoted_text.h"

namespace korvex::backtest {
namespace {

// The engine as the program's window creation leaves it, with the chosen atoms and switches.
void startSession(Engine& e, const PlayOptions& o) {
  e.flag_StopWin = o.stopWin;
  e.flag_Angry = o.angry ? 1 : 0;
  e.fl_Expert = o.expert;
  e.initAtoms(-1);
  e.initOVERALL();
  for (std::size_t i = 0; i < cAtoms_all; ++i) {
    e.Atoms[i].name = e.Atom_DB[i].name;
    e.Atoms[i].mat = e.Atom_DB[i].mat;
    e.Atoms[i].ready = i < o.atoms.size() && o.atoms[i] == 1;
  }
  e.ar_AtomsBestComb.clear();
  e.ar_AtomsTMP = o.atoms;
  e.recordsLeftAlone = o.followOnly;
  e.shownTextsWanted = !o.followOnly;
}

struct NextAtoms {
  IntList set;     // Init_AtomsTMP's set for the new spin
  IntList always;  // the always-bet flags it read it from
};

// Init_AtomsTMP as the program calls it after a number click. It also writes the always-bet flags
// of slots 1..3 into the records, which the calculation's kept state then undoes; they are put back
// here at once, so the records are as the last calculation left them.
NextAtoms nextAtoms(Engine& e) {
  std::array<bool, 4> before{};
  for (std::size_t i = 1; i <= 3; ++i) before[i] = e.Atom_DB[i].always_run;
  e.Init_AtomsTMP();
  NextAtoms next{e.ar_AtomsTMP, IntList(cAtoms_click, 0)};
  for (std::size_t i = 0; i < cAtoms_click; ++i) next.always[i] = e.Atom_DB[i].always_run ? 1 : 0;
  for (std::size_t i = 1; i <= 3; ++i) e.Atom_DB[i].always_run = before[i];
  return next;
}

// The same letters, capitals and small letters alike (ASCII).
bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

IntList atomsFromList(const std::string& list) {
  IntList atoms(cAtoms_click, 0);
  std::istringstream entries(list);
  std::string entry;
  while (std::getline(entries, entry, ',')) {
    const auto first = entry.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
    int slot = -1;
    for (std::size_t i = 0; i < kAtomTileNames.size(); ++i) {
      if (sameLetters(entry, kAtomTileNames[i]) || sameLetters(entry, kAtomCatalogue[i].name)) {
        slot = static_cast<int>(i);
      }
    }
    int n = -1;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), n);
    const bool number = error == std::errc() && end == entry.data() + entry.size();
    // The tiles are numbered from 1; 0 named the first atom once, and is refused rather than read anew.
    if (number && n == 0) {
      throw std::invalid_argument(
          "atom 0: atoms are numbered 1 to 10 as on the dashboard's tiles (4x4 is 1, "
          "DCold is 10)");
    }
    if (slot < 0 && number && n >= 1 && n <= cAtoms_click) slot = n - 1;
    if (slot < 0) {
      throw std::invalid_argument("unknown atom " + session::quotedText(entry) +
                                  " (names as on the dashboard's tiles: 4x4, Comb, Mirror, SHot, Net, G-17, "
                                  "Math-2, Pre-clos, Signatur, DCold; or their numbers 1 to 10)");
    }
    atoms[static_cast<std::size_t>(slot)] = 1;
  }
  if (std::none_of(atoms.begin(), atoms.end(), [](int a) { return a == 1; })) {
    throw std::invalid_argument("no atom chosen");
  }
  return atoms;
}

std::vector<SpinResult> playSession(const std::vector<int>& spins, const PlayOptions& options,
                                    std::vector<int>* credits) {
  Engine e;
  startSession(e, options);
  std::vector<SpinResult> results;
  results.reserve(spins.size());
  for (const int n : spins) {
    if (n < 0 || n > 36) throw std::invalid_argument("a spin outside 0..36");
    const MoneyArray& advice = e.Bets_OVERALL.bet_money_ar;
    SpinResult r;
    r.staked = std::accumulate(advice.begin(), advice.end(), std::int64_t{0});
    r.paid = 36 * static_cast<std::int64_t>(advice[static_cast<std::size_t>(n)]);
    results.push_back(r);

    e.ar_Stat.push_back(n);
    const NextAtoms next = nextAtoms(e);
    const IntList row = options.expert ? expertChoice(e, next.always, [&e] { e.processCALC(0); }) : next.set;
    e.ar_AtomsTMP = row;
    e.ar_AtomsBestComb.resize(e.ar_Stat.size(), row);
    e.ar_AtomsBestComb.set(e.ar_AtomsBestComb.size() - 1, row);
    e.SetAtomsTable();
    e.processCALC(1);
    if (credits != nullptr) credits->push_back(e.Bets_OVERALL.credit);
  }
  return results;
}

}  // namespace korvex::backtest
