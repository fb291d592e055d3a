// Monte-Carlo over random wheels: N sessions of M uniform spins each, session i drawn from its own
// generator seeded by (seed, i), so the result of a seed is the same however the sessions are spread
// over threads or machines. A run can be cut into disjoint shards (session i belongs to shard
// i mod N); the parts of all shards merge into exactly the figures of the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backtest/figures.h"

namespace korvex::backtest {

struct MonteCarloPlan {
  std::uint64_t seed = 1;
  std::int64_t sessions = 0;
  std::int64_t spins = 0;  // per session
  int shard = 1;           // this part: shard of shards, 1-based
  int shards = 1;
  bool operator==(const MonteCarloPlan&) const = default;
};

// The spins of session `index` of a run with `seed`: uniform over 0..36.
std::vector<int> sessionSpins(std::uint64_t seed, std::int64_t index, std::int64_t spins);

// The spin counts at which the fan chart samples the credit: about 100 points along a session.
std::vector<std::int64_t> fanCheckpoints(std::int64_t spins);

// A part of a run, or a whole one: every session's figures by index, and for each fan checkpoint
// how many sessions had each credit there (a histogram, so parts add up exactly).
struct MonteCarloPart {
  MonteCarloPlan plan;
  std::map<std::int64_t, SessionFigures> sessions;
  std::vector<std::map<std::int64_t, std::int64_t>> fan;  // per checkpoint: credit → sessions

  void add(std::int64_t index, const std::vector<SpinResult>& results);
};

// Plays the plan's share of sessions on `jobs` threads. `play` turns a session's spins into its
// results and must be safe to call from several threads at once (each call on its own engine).
using SessionPlayer = std::function<std::vector<SpinResult>(const std::vector<int>& spins)>;
MonteCarloPart runMonteCarlo(const MonteCarloPlan& plan, int jobs, const SessionPlayer& play,
                             const std::function<void(std::int64_t done)>& progress = {});

// Merges the parts of one run (same seed, sessions and spins, each shard once) into the whole run.
// Throws std::invalid_argument naming what does not fit.
MonteCarloPart mergeParts(const std::vector<MonteCarloPart>& parts);

nlohmann::json toJson(const MonteCarloPart& part);
MonteCarloPart partFromJson(const nlohmann::json& j);  // throws std::invalid_argument

// The figures of a whole run.
struct Distribution {
  double mean = 0, sd = 0;
  double q05 = 0, q25 = 0, q50 = 0, q75 = 0, q95 = 0;
};
Distribution distributionOf(std::vector<double> values);

struct MonteCarloReport {
  std::int64_t sessions = 0;
  Distribution finalCredit;
  double chanceAhead = 0;  // share of sessions that ended with a positive credit
  Distribution maxDrawdown;
  double returnPerChip = 0;  // all credit over all chips staked
  double returnLow = 0, returnHigh = 0;  // its 95 % confidence interval
  std::int64_t staked = 0;
};
MonteCarloReport reportOf(const MonteCarloPart& run);

}  // namespace korvex::backtest
