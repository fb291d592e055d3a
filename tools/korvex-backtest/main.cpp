// korvex-backtest: what following Korvex's advice would have done, on recorded spin histories and
// on random wheels. See --help.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backtest/figures.h"
#include "backtest/monte_carlo.h"
#include "backtest/plot_request.h"
#include "backtest/session_play.h"
#include "backtest/spin_history.h"

namespace {

using namespace korvex::backtest;
using Clock = std::chrono::steady_clock;

// Printed by refuse() after its reason on standard error, and by --help ahead of kHelp on standard
// output.
constexpr const char* kUsage =
    "usage: korvex-backtest [OPTIONS] FILE...\n"
    "       korvex-backtest --monte-carlo N --spins M [--seed S] [--jobs J] [--shard K/N] [OPTIONS]\n"
    "       korvex-backtest merge PART.json... [--json] [--plot FILE.png]\n";

constexpr const char* kHelp =
    "Plays spin histories through Korvex's advice as a player who follows it exactly: before each spin\n"
    "the advised chips go down, and the spin pays 36 times the chips on its number.\n"
    "\n"
    "Histories (FILE...): plain lists of results (one number per line, or separated by commas or\n"
    "blanks; '#' starts a comment) or session journals (korvex-replay commands). One row per file:\n"
    "spins, bets placed, chips staked, final, lowest and highest credit, deepest drawdown, hit rate\n"
    "and return per chip staked, then a total row.\n"
    "\n"
    "Monte-Carlo (--monte-carlo N --spins M): N sessions of M spins drawn uniformly from 0..36; the\n"
    "distribution of the final credit, the chance of ending ahead, the deepest drawdown and the return\n"
    "per chip with its 95 % confidence interval beside the wheel's -1/37.\n"
    "\n"
    "Options:\n"
    "  --atoms LIST      atoms to play, as their dashboard tiles name or number them (any case):\n"
    "                    4x4,Comb,Mirror,SHot,Net,G-17,Math-2,Pre-clos,Signatur,DCold or 1..10\n"
    "                    (4x4 is 1, DCold is 10; default: 4x4,Comb,Mirror,SHot,G-17,DCold)\n"
    "  --stopwin 2|4|10  the stop-win switch (default 2)\n"
    "  --angry           the aggressive switch on\n"
    "  --expert          the expert review chooses the atoms at every spin\n"
    "  --json            results as JSON on standard output\n"
    "  --csv FILE        histories: the rows as CSV in FILE\n"
    "  --plot FILE.png   histories: the credit over the spins of each file; Monte-Carlo: histogram of\n"
    "                    final credits and a fan chart of the credit over the spins\n"
    "  --monte-carlo N   play N random sessions ...\n"
    "  --spins M         ... of M spins each\n"
    "  --seed S          the run's seed (default 1): the same seed gives the same result\n"
    "  --jobs J          threads (default: all cores); the result does not depend on J\n"
    "  --shard K/N       play only the K-th of N disjoint parts and write it as JSON (standard output,\n"
    "                    or --out FILE); 'korvex-backtest merge' combines all N into the whole run\n"
    "  --out FILE        where a shard's part goes\n"
    "  --help, --version\n";

// Filled once by parse() and constant from then on; the run functions take their settings from
// here.
struct Options {
  PlayOptions play;
  bool json = false;
  std::string csv, plot, out;
  // Empty means the option was not given. Outside merge, parse() lets these two through only as a
  // pair, so monteCarlo() can dereference both without a test.
  std::optional<long long> monteCarlo, spins;
  unsigned long long seed = 1;
  // hardware_concurrency() may return 0 when the number of cores is unknown; the max keeps at
  // least one thread.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Shards count from 1, and part 1 of 1 is the whole run, so an unsharded run needs no path of
  // its own through the plan.
  int shard = 1, shards = 1;
  // Kept apart from the counts because --shard 1/1 must still write a part as JSON instead of a
  // report.
  bool sharded = false;
  bool merge = false;
  std::vector<std::string> files;
};

// Ends the program with status 2, which marks a command-line error; a run that fails later ends
// with 1. Being noreturn, it lets wholeNumber() end without returning a value.
[[noreturn]] void refuse(const std::string& why) {
  std::cerr << "korvex-backtest: " << why << "\n" << kUsage;
  std::exit(2);
}

// Reads all of `text` as a number within lo..hi, both ends included, or ends the program through
// refuse().
long long wholeNumber(const std::string& option, const std::string& text, long long lo, long long hi) {
  try {
    std::size_t used = 0;
    const long long v = std::stoll(text, &used);
    // stoll stops quietly at the first character it cannot use: for "10x" it returns 10 with used
    // = 2, and the size 3 gives the rest away.
    if (used == text.size() && v >= lo && v <= hi) return v;
  } catch (const std::exception&) {
  }
  // Text without digits or too large for long long makes stoll throw; the empty catch leads here,
  // so these cases get the same message as a value out of range.
  refuse(option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

// Turns the arguments into Options, or ends the program. A repeated option replaces its earlier
// value, while file names add up in the order given.
Options parse(int argc, char** argv) {
  Options o;
  int i = 1;
  // "merge" is a command only as the first argument; further on it would be taken as a file name.
  if (argc > 1 && std::strcmp(argv[1], "merge") == 0) {
    o.merge = true;
    i = 2;
  }
  // Moves i onto the value, so the loop's own ++i then steps past it. The value is taken even when
  // it starts with '-': "--seed -5" reaches wholeNumber(), which refuses it by range.
  auto value = [&](const std::string& option) -> std::string {
    if (i + 1 >= argc) refuse(option + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    try {
      // Acts as soon as it is reached: a bad option before it is refused first, and what follows
      // it is not looked at.
      if (a == "--help" || a == "-h") {
        std::cout << kUsage << "\n" << kHelp;
        std::exit(0);
      } else if (a == "--version") {
        std::cout << "korvex-backtest " << KORVEX_VERSION << "\n";
        std::exit(0);
      } else if (a == "--atoms") {
        o.play.atoms = atomsFromList(value(a));
      } else if (a == "--stopwin") {
        const auto v = wholeNumber(a, value(a), 2, 10);
        // The range lets 3 or 7 through, so the three permitted values are tested by themselves.
        if (v != 2 && v != 4 && v != 10) refuse("--stopwin takes 2, 4 or 10");
        o.play.stopWin = static_cast<int>(v);
      } else if (a == "--angry") {
        o.play.angry = true;
      } else if (a == "--expert") {
        o.play.expert = true;
      } else if (a == "--json") {
        o.json = true;
      } else if (a == "--csv") {
        o.csv = value(a);
      } else if (a == "--plot") {
        o.plot = value(a);
      } else if (a == "--out") {
        o.out = value(a);
      } else if (a == "--monte-carlo") {
        o.monteCarlo = wholeNumber(a, value(a), 1, 1'000'000'000);
      } else if (a == "--spins") {
        o.spins = wholeNumber(a, value(a), 1, 100'000'000);
      } else if (a == "--seed") {
        // wholeNumber() works in signed long long, so seeds end at INT64_MAX although the field is
        // unsigned.
        o.seed = static_cast<unsigned long long>(wholeNumber(a, value(a), 0, INT64_MAX));
      } else if (a == "--jobs") {
        o.jobs = static_cast<int>(wholeNumber(a, value(a), 1, 1024));
      } else if (a == "--shard") {
        const std::string v = value(a);
        const auto slash = v.find('/');
        if (slash == std::string::npos) refuse("--shard takes K/N");
        // N is read before K because it is K's upper limit: "3/8" gives shards = 8, then 3 passes
        // 1..8, while "9/8" is refused. In "3/8/2" the part after the first slash is "8/2", which
        // is no whole number.
        o.shards = static_cast<int>(wholeNumber(a, v.substr(slash + 1), 1, 1'000'000));
        o.shard = static_cast<int>(wholeNumber(a, v.substr(0, slash), 1, o.shards));
        o.sharded = true;
      } else if (!a.empty() && a[0] == '-') {
        // A lone "-" ends up here too, so it does not stand for standard input.
        refuse("unknown option " + a);
      } else {
        o.files.push_back(a);
      }
    } catch (const std::invalid_argument& e) {
      // An option's value that is rejected with invalid_argument becomes a usage error with status
      // 2 instead of a failed run.
      refuse(e.what());
    }
  }
  // Settles which of the three modes has what it needs; main() picks the mode with the same order
  // of tests.
  if (o.merge) {
    if (o.files.empty()) refuse("merge needs the parts to merge");
  } else if (o.monteCarlo || o.spins) {
    if (!o.monteCarlo || !o.spins) refuse("--monte-carlo and --spins go together");
    if (!o.files.empty()) refuse("a Monte-Carlo run reads no files");
  } else if (o.files.empty()) {
    refuse("no history to play");
  }
  return o;
}

// A progress line on standard error, only when it is a terminal.
class Progress {
 public:
  // Descriptor 2 is standard error. It is tested once, so redirecting it to a file or pipe
  // silences the whole run.
  Progress(long long total, std::string unit) : total_(total), unit_(std::move(unit)), shown_(isatty(2) != 0) {}
  // `done` counts files or sessions and drives the bar and the time left; `spins` serves only the
  // rate. With 40 of 100 done after 20 s, the time left is 20 * 60 / 40 = 30 s and the bar fills
  // 30 * 40 / 100 = 12 places.
  void update(long long done, long long spins) {
    if (!shown_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(spins) / seconds : 0;
    const double left = done > 0 ? seconds * static_cast<double>(total_ - done) / static_cast<double>(done) : 0;
    const int width = 30;
    const int filled = total_ > 0 ? static_cast<int>(width * done / total_) : width;
    // The leading \r goes back to the start of the line, so each update overwrites the one before.
    std::fprintf(stderr, "\r[%s%s] %lld/%lld %s, %.0f spins/s, %.0f s left ", std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), done, total_, unit_.c_str(), rate, left);
    // The line is closed only when done reaches the total exactly, so the total given to the
    // constructor must be the count the caller will really reach.
    if (done == total_) std::fprintf(stderr, "\n");
  }

 private:
  long long total_;
  std::string unit_;
  bool shown_;
  Clock::time_point start_ = Clock::now();
};

// One row for --json, used for files and for the total alike. The rates stay fractions here,
// whereas the text table shows them times 100.
nlohmann::json figuresJson(const std::string& name, const SessionFigures& f) {
  return {{"file", name},          {"spins", f.spins},           {"bets", f.betsPlaced},
          {"hits", f.hits},        {"staked", f.staked},         {"final", f.finalCredit()},
          {"min", f.minCredit},    {"max", f.maxCredit},         {"drawdown", f.maxDrawdown},
          {"hit_rate", f.hitRate()}, {"return_per_chip", f.returnPerChip()}};
}

// The total over files: sums, and the worst of the extremes.
SessionFigures total(const std::vector<SessionFigures>& all) {
  // The rates of the result come from the summed counts, so a long file weighs more than a short
  // one. The extremes are those within a single file: lows of -200 and -500 give -500, not the low
  // of both files played in a row.
  SessionFigures t;
  for (const SessionFigures& f : all) {
    t.spins += f.spins;
    t.betsPlaced += f.betsPlaced;
    t.hits += f.hits;
    t.staked += f.staked;
    t.paid += f.paid;
    t.minCredit = std::min(t.minCredit, f.minCredit);
    t.maxCredit = std::max(t.maxCredit, f.maxCredit);
    t.maxDrawdown = std::max(t.maxDrawdown, f.maxDrawdown);
  }
  return t;
}

// Reads and plays the files one after another and reports only once all are done. names and
// figures grow together, so the same index means the same file in both.
int backtestFiles(const Options& o) {
  std::vector<std::string> names;
  std::vector<SessionFigures> figures;
  std::vector<CreditLine> lines;
  Progress progress(static_cast<long long>(o.files.size()), "files");
  long long spinsDone = 0;
  for (const std::string& path : o.files) {
    SpinHistory history;
    try {
      // The first history that cannot be read ends the run with status 1, before any table or CSV
      // is written.
      history = readSpinHistoryFile(path);
    } catch (const HistoryError& e) {
      std::cerr << "korvex-backtest: " << e.what() << "\n";
      return 1;
    }
    const auto results = playSession(history.spins, o.play);
    spinsDone += static_cast<long long>(results.size());
    names.push_back(path);
    figures.push_back(figuresOf(results));
    // A curve follows the credit through a whole history, so curves are collected only when a plot
    // will use them.
    if (!o.plot.empty()) lines.push_back({path, creditCurve(results)});
    progress.update(static_cast<long long>(names.size()), spinsDone);
  }
  const SessionFigures all = total(figures);
  if (o.json) {
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t k = 0; k < names.size(); ++k) rows.push_back(figuresJson(names[k], figures[k]));
    std::cout << nlohmann::json{{"files", rows}, {"total", figuresJson("total", all)}}.dump(2) << "\n";
  } else {
    // The widths match those of the rows below, where the percent sign takes a column: %5.1f%%
    // fills the 6 of "hits" and %8.2f%% the 9 of "ret/chip".
    std::printf("%-28s %8s %7s %9s %8s %8s %8s %9s %6s %9s\n", "file", "spins", "bets", "staked", "final", "min",
                "max", "drawdown", "hits", "ret/chip");
    // The casts make the arguments fit %lld whatever integer type the fields have. A name longer
    // than 28 characters is not cut; it pushes its row to the right.
    auto row = [](const std::string& name, const SessionFigures& f) {
      std::printf("%-28s %8lld %7lld %9lld %8lld %8lld %8lld %9lld %5.1f%% %8.2f%%\n", name.c_str(),
                  static_cast<long long>(f.spins), static_cast<long long>(f.betsPlaced),
                  static_cast<long long>(f.staked), static_cast<long long>(f.finalCredit()),
                  static_cast<long long>(f.minCredit), static_cast<long long>(f.maxCredit),
                  static_cast<long long>(f.maxDrawdown), 100 * f.hitRate(), 100 * f.returnPerChip());
    };
    for (std::size_t k = 0; k < names.size(); ++k) row(names[k], figures[k]);
    row("total", all);
  }
  if (!o.csv.empty()) {
    std::ofstream csv(o.csv);
    csv << "file,spins,bets,hits,staked,final,min,max,drawdown,hit_rate,return_per_chip\n";
    // Runs one step past the last file for the total row: with two files, k = 0 and 1 are the
    // files and k = 2 is the total.
    for (std::size_t k = 0; k <= names.size(); ++k) {
      const SessionFigures& f = k < names.size() ? figures[k] : all;
      csv << (k < names.size() ? names[k] : "total") << "," << f.spins << "," << f.betsPlaced << "," << f.hits << ","
          << f.staked << "," << f.finalCredit() << "," << f.minCredit << "," << f.maxCredit << "," << f.maxDrawdown
          << "," << f.hitRate() << "," << f.returnPerChip() << "\n";
    }
    // A stream that failed to open ignores the writes and stays failed, so this one test covers
    // the open as well. The table or JSON is already out by now.
    if (!csv) {
      std::cerr << "korvex-backtest: cannot write " << o.csv << "\n";
      return 1;
    }
  }
  if (!o.plot.empty()) {
    // Drawing comes last, so when it throws, the table and the CSV are already written and main()
    // reports the error.
    drawWithPlotter(CreditLinesPlot{{o.plot, 1000, 600, "Credit following the advice"}, lines, {o.play.stopWin * 1000}});
  }
  return 0;
}

// Serves a direct run and a merged one. Sessions, spins and seed come from `run`, not from the
// options, because a merge is given only file names.
void printReport(const MonteCarloPart& run, const Options& o) {
  const MonteCarloReport r = reportOf(run);
  if (o.json) {
    auto dist = [](const Distribution& d) {
      return nlohmann::json{{"mean", d.mean}, {"sd", d.sd}, {"q05", d.q05}, {"q25", d.q25},
                            {"q50", d.q50},   {"q75", d.q75}, {"q95", d.q95}};
    };
    // Returns and chances are fractions in the JSON; the text below multiplies them by 100.
    std::cout << nlohmann::json{{"sessions", r.sessions},
                                {"spins", run.plan.spins},
                                {"seed", run.plan.seed},
                                {"final_credit", dist(r.finalCredit)},
                                {"chance_ahead", r.chanceAhead},
                                {"max_drawdown", dist(r.maxDrawdown)},
                                {"chips_staked", r.staked},
                                {"return_per_chip", r.returnPerChip},
                                {"return_per_chip_95", {r.returnLow, r.returnHigh}},
                                {"wheel_return_per_chip", kWheelReturnPerChip}}
                     .dump(2)
              << "\n";
    return;
  }
  auto line = [](const char* what, const Distribution& d) {
    std::printf("%-15s mean %10.1f  sd %9.1f  5%% %9.0f  25%% %9.0f  50%% %9.0f  75%% %9.0f  95%% %9.0f\n", what,
                d.mean, d.sd, d.q05, d.q25, d.q50, d.q75, d.q95);
  };
  std::printf("%lld sessions of %lld spins, seed %llu\n", static_cast<long long>(r.sessions),
              static_cast<long long>(run.plan.spins), static_cast<unsigned long long>(run.plan.seed));
  line("final credit", r.finalCredit);
  line("deepest drawdown", r.maxDrawdown);
  std::printf("ended ahead     %.2f %% of sessions\n", 100 * r.chanceAhead);
  // The plus flag prints the sign of gains too, so the run's return and the wheel's -1/37, shown
  // as -2.703 %, compare at a glance.
  std::printf("return per chip %+.3f %% (95 %%: %+.3f %% to %+.3f %%) over %lld chips staked; the wheel: %+.3f %%\n",
              100 * r.returnPerChip, 100 * r.returnLow, 100 * r.returnHigh, static_cast<long long>(r.staked),
              100 * kWheelReturnPerChip);
}

void plotRun(const MonteCarloPart& run, const Options& o) {
  if (o.plot.empty()) return;
  std::vector<std::int64_t> finals;
  // Only the final credits go into the plot; the session's index is not needed for it.
  for (const auto& [index, f] : run.sessions) finals.push_back(f.finalCredit());
  const std::string title = "Monte-Carlo: " + std::to_string(run.plan.sessions) + " sessions of " +
                            std::to_string(run.plan.spins) + " random spins";
  // The checkpoints are worked out again from the number of spins and passed beside run.fan.
  drawWithPlotter(MonteCarloPlot{{o.plot, 1200, 520, title}, finals, fanCheckpoints(run.plan.spins), run.fan});
}

// Plays this process's share of the sessions. A shard only writes its part; the report and plot
// are left to the merge.
int monteCarlo(const Options& o) {
  const MonteCarloPlan plan{o.seed, *o.monteCarlo, *o.spins, o.shard, o.shards};
  // Sessions in this shard, rounded up after taking off the shards before it: 10 sessions in 3
  // shards give 12/3 = 4, 11/3 = 3 and 10/3 = 3, together 10. With more shards than sessions the
  // last ones get 0. Only the progress bar uses it.
  const long long mine = (plan.sessions - (plan.shard - 1) + plan.shards - 1) / plan.shards;
  Progress progress(mine, "sessions");
  // Every session has plan.spins spins, so the spins done are a plain product; at the largest
  // options it is 10^17, which still fits in 64 bits.
  const MonteCarloPart part = runMonteCarlo(
      plan, o.jobs, [&](const std::vector<int>& spins) { return playSession(spins, o.play); },
      [&](std::int64_t done) { progress.update(done, done * plan.spins); });
  if (o.sharded) {
    const std::string text = toJson(part).dump();
    if (o.out.empty()) {
      std::cout << text << "\n";
    } else {
      std::ofstream out(o.out);
      out << text << "\n";
      if (!out) {
        std::cerr << "korvex-backtest: cannot write " << o.out << "\n";
        return 1;
      }
    }
    return 0;
  }
  printReport(part, o);
  plotRun(part, o);
  return 0;
}

// Reads all parts before combining them, so one unreadable part stops the merge without a partial
// report.
int merge(const Options& o) {
  std::vector<MonteCarloPart> parts;
  for (const std::string& path : o.files) {
    std::ifstream in(path);
    try {
      // A file that did not open gives the parser no input, which it rejects with an exception;
      // the message then names the path.
      parts.push_back(partFromJson(nlohmann::json::parse(in)));
    } catch (const std::exception& e) {
      std::cerr << "korvex-backtest: " << path << ": " << e.what() << "\n";
      return 1;
    }
  }
  try {
    // Parts that do not fit together are refused with invalid_argument, so nothing is printed for
    // them.
    const MonteCarloPart whole = mergeParts(parts);
    printReport(whole, o);
    plotRun(whole, o);
  } catch (const std::invalid_argument& e) {
    std::cerr << "korvex-backtest: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// parse() stands outside the try because it ends the program itself with status 2; whatever a run
// throws ends with 1.
int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    if (o.merge) return merge(o);
    if (o.monteCarlo) return monteCarlo(o);
    return backtestFiles(o);
  } catch (const std::exception& e) {
    std::cerr << "korvex-backtest: " << e.what() << "\n";
    return 1;
  }
}
