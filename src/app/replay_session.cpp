/*
 * Drives the form from one-line text commands and reports its state as JSON. run trims and splits
 * a line, execute checks the words, brings up the view that holds the target and clicks it by
 * object name, and stateJson then reads the form and its engine. Commands act through clicks on
 * the runtime rather than by setting the form's fields, so they take the same path as a user's
 * input.
 */
#include "app/replay_session.h"

#include <sstream>

namespace korvex::app {

namespace {
// A whole decimal number within [lo, hi], or nullopt.
std::optional<int> parseNumber(const std::string& text, int lo, int hi) {
  // Three digits at most keep the sum below from overflowing. Leading zeros pass within that
  // length: "007" is 7, but "0036" is refused. A sign is refused as a non-digit.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

// Text of nothing but blanks gives an empty string, which run treats as a blank line. Stripping
// "\r" lets files with Windows line ends work.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}
}  // namespace

// The members are declared clock, runtime, form, so each is built after what it needs and
// destroyed before it. Form3DCreate is called once the form is in place, before any command can
// run.
ReplaySession::ReplaySession(std::optional<unsigned> seed, std::shared_ptr<SessionJournal> journal,
                             std::optional<SessionInputs> resume)
    : runtime_(clock_) {
  form_ = std::make_unique<TForm1>(
      runtime_, FormOptions{.cBot_con = 0, .randomSeed = seed, .journal = std::move(journal), .resume = std::move(resume)});
  form_->Form3DCreate();
}

bool ReplaySession::click(const std::string& object) { return runtime_.clickObject(object); }

// Clicks the tab only when another view is showing. `view` and `tab` must name the same view; the
// callers pair 1 with spins, 2 with bets, 3 with bankroll and 4 with atoms.
void ReplaySession::openView(int view, const char* tab) {
  if (form_->botMainMenu != view) click(tab);
}

// Returns the error text, or an empty string for a well-formed command. That does not tell whether
// the final click took effect, as its result is dropped.
std::string ReplaySession::execute(const std::string& verb, const std::string& argument, bool hasArgument) {
  TForm1& f = *form_;
  const auto needNoArgument = [&]() -> std::string { return hasArgument ? verb + " takes no argument" : ""; };

  if (verb == "spin") {
    const auto n = parseNumber(argument, 0, 36);
    if (!n) return "spin needs a number from 0 to 36";
    openView(1, "btnSpins");
    // The name comes from the parsed number, not the typed text, so "spin 07" clicks pln7.
    click("pln" + std::to_string(*n));
  } else if (verb == "undo" || verb == "new") {
    if (auto e = needNoArgument(); !e.empty()) return e;
    openView(1, "btnSpins");
    click(verb == "undo" ? "btnDel" : "btnNext");
  } else if (verb == "tile") {
    const auto k = parseNumber(argument, 1, 12);
    if (!k) return "tile needs a number from 1 to 12";
    openView(4, "btnAtoms");
    // Pages back to the first page before the tile is clicked. A click that returns false ends the
    // loop, so it cannot run forever on a button that does not respond.
    while (f.Atoms_page > 1 && click("btnLeft")) {
    }
    click("plnMod" + std::to_string(*k) + "title");
  } else if (verb == "expert" || verb == "debug") {
    if (auto e = needNoArgument(); !e.empty()) return e;
    openView(4, "btnAtoms");
    // Pages forward instead, because tiles 11 and 12 mean Expert and Debug only on the last page
    // (see tileCommand in session_journal.cpp).
    while (f.Atoms_page < f.max_page && click("btnRight")) {
    }
    click(verb == "expert" ? "plnMod11title" : "plnMod12title");
  } else if (verb == "angry") {
    if (auto e = needNoArgument(); !e.empty()) return e;
    openView(2, "btnBets");
    click("btnAngry");
  } else if (verb == "stopwin") {
    // Compared as text, so "02" is refused here although parseNumber would take it.
    if (argument != "2" && argument != "4" && argument != "10") return "stopwin needs 2, 4 or 10";
    openView(3, "btnBankroll");
    click("btnSW" + argument);
  } else if (verb == "view") {
    static const std::pair<const char*, const char*> kTabs[] = {
        {"spins", "btnSpins"}, {"bets", "btnBets"}, {"bankroll", "btnBankroll"}, {"atoms", "btnAtoms"}};
    // Clicks the tab even when its view already shows, unlike openView.
    for (const auto& [name, tab] : kTabs) {
      if (argument == name) {
        click(tab);
        return {};
      }
    }
    return "view needs spins, bets, bankroll or atoms";
  } else {
    return "unknown command: " + verb;
  }
  return {};
}

std::optional<nlohmann::json> ReplaySession::run(const std::string& line, bool withState) {
  const std::string cmd = trimmed(line);
  if (cmd.empty() || cmd.front() == '#') return std::nullopt;
  std::istringstream words(cmd);
  std::string verb;
  std::string argument;
  std::string extra;
  // Words that are missing leave their strings empty, which is how execute learns that no argument
  // came. A third word is enough to refuse the line, however many follow.
  words >> verb >> argument >> extra;
  std::string error = extra.empty() ? execute(verb, argument, !argument.empty()) : "too many words";
  // A malformed command must not reach a handler: every check above precedes the first click.
  if (!error.empty()) return nlohmann::json{{"cmd", cmd}, {"error", error}};
  if (!withState) return nlohmann::json{{"cmd", cmd}};
  return stateJson(*form_, cmd);
}

namespace {
// Copied through a vector of int, so the amounts come out as a plain array of whole numbers.
nlohmann::json money(const MoneyArray& m) { return nlohmann::json(std::vector<int>(m.begin(), m.end())); }
}  // namespace

nlohmann::json stateJson(const TForm1& f, const std::string& cmd) {
  const Engine& e = f.engine;
  const tBets_OVERALL& o = e.Bets_OVERALL;
  nlohmann::json ready = nlohmann::json::array();
  // Read from Atoms, while the records below come from Atom_DB. Both loops run over the same
  // indices, so ready[i] and atoms[i] belong together.
  for (std::size_t i = 0; i < cAtoms_click; ++i) ready.push_back(e.Atoms[i].ready);

  nlohmann::json atoms = nlohmann::json::array();
  for (std::size_t i = 0; i < cAtoms_click; ++i) {
    const tAtom_DB& a = e.Atom_DB[i];
    // Each inner pair begins with a string, so nlohmann::json makes the list an object instead of
    // an array of arrays. An entry whose first item is not a string would change that for the
    // whole record.
    atoms.push_back({{"name", a.name},         {"in_work", a.in_work},       {"always_run", a.always_run},
                     {"sleepA", a.sleepA},     {"credit", a.credit},         {"cre_max", a.cre_max},
                     {"cre_min", a.cre_min},   {"cre_finish", a.cre_finish}, {"bet_comb", a.bet_comb},
                     {"bet_win", a.bet_win},   {"coin_4W", a.coin_4W},       {"cAnPlenMax", a.cAnPlenMax},
                     {"stop_win", a.stop_win}, {"stop_loss", a.stop_loss},   {"nums", a.bet_nums_ar},
                     {"bet", money(a.bet_money_ar)}, {"dynamics", a.dynamics_ar}, {"WL0", a.WL.text(0)}});
  }
  const nlohmann::json overall = {
      {"bet", money(o.bet_money_ar)}, {"nums", o.bet_nums_ar},
      {"credit", o.credit},           {"creditT", o.creditT},
      {"cre_min", o.cre_min},         {"cre_max", o.cre_max},
      {"cre_finish", o.cre_finish},   {"stop_win", o.stop_win},
      {"stop_loss", o.stop_loss},     {"stop_global_win", o.stop_global_win},
      {"stop_global_loss", o.stop_global_loss}, {"bet_combO", o.bet_combO},
      {"bet_winO", o.bet_winO},       {"cAnPlenMaxO", o.cAnPlenMaxO},
      {"width_bet", o.width_bet},     {"dynamics", o.dynamics_ar},
      {"WL0", o.WL.text(0)},          {"ch_kill", e.ch_kill},
      {"tekWinOverall", e.tekWinOverall}};
  return {{"cmd", cmd},
          {"view", f.botMainMenu},
          {"spins", e.ar_Stat},
          {"combos", e.ar_AtomsBestComb},
          {"ready", ready},
          {"expert", e.fl_Expert},
          {"debugmode", f.debugmode},
          {"angry", e.flag_Angry},
          {"stopwin", e.flag_StopWin},
          {"page", f.Atoms_page},
          {"message", f.messageLine()},
          {"top3", e.top_3Atoms},
          {"sosedi_red", e.sosedi_red},
          {"debuginfo", e.debuginfo},
          {"overall", overall},
          {"atoms", atoms}};
}

}  // namespace korvex::app
