/*
 * Plays many sessions of random spins on several threads and turns their figures into a report. A
 * run can be split into shards: runMonteCarlo plays one shard, toJson and partFromJson store and
 * reload it, mergeParts joins a full set and reportOf summarises the result. A session's spins
 * depend only on the seed, its index and its length, so neither the shard nor the thread that
 * plays it changes them. Figures and fan counts are whole numbers, so the parts add up exactly in
 * whatever order they are joined.
 */
#include "backtest/monte_carlo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korvex::backtest {
namespace {

// SplitMix64: a small, well-mixed generator; one per session, seeded from (seed, index).
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    // The state advances by a fixed odd step, so it passes through all 2^64 values before
    // repeating. The unsigned overflow wraps by definition.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

// A uniform number 0..36 without modulo bias.
int drawSpin(SplitMix64& rng) {
  // The largest multiple of 37 that fits. Values from it upward are drawn again, so those kept
  // fall evenly on the 37 remainders.
  constexpr std::uint64_t kLimit = UINT64_MAX - UINT64_MAX % 37;
  std::uint64_t v = 0;
  do {
    v = rng.next();
  } while (v >= kLimit);
  return static_cast<int>(v % 37);
}

// Interpolates between the two nearest ranks, so the list must be in ascending order. For 10, 20,
// 30, 40 and q = 0.25, `at` is 0.75 and the result 17.5. Capping `hi` keeps q = 1 inside the list.
double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

// The order is the one figuresFromJson reads back by position, so the two must change together.
nlohmann::json figuresJson(const SessionFigures& f) {
  return {f.spins, f.betsPlaced, f.hits, f.staked, f.paid, f.minCredit, f.maxCredit, f.maxDrawdown};
}

SessionFigures figuresFromJson(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 8) throw std::invalid_argument("a session's figures are 8 numbers");
  SessionFigures f;
  std::int64_t* fields[] = {&f.spins, &f.betsPlaced, &f.hits, &f.staked, &f.paid, &f.minCredit, &f.maxCredit, &f.maxDrawdown};
  for (std::size_t i = 0; i < 8; ++i) *fields[i] = j[i].get<std::int64_t>();
  return f;
}

}  // namespace

std::vector<int> sessionSpins(std::uint64_t seed, std::int64_t index, std::int64_t spins) {
  // Multiplication binds tighter than ^, so seed and index are each scaled before they are mixed.
  // With the same seed and index, a longer session begins with the spins of a shorter one.
  SplitMix64 rng{seed * 0xD1B54A32D192ED03ULL ^ static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ULL};
  rng.next();
  std::vector<int> out(static_cast<std::size_t>(std::max<std::int64_t>(spins, 0)));
  for (int& s : out) s = drawSpin(rng);
  return out;
}

// Below 200 spins the step is 1 and each spin is a point; 250 spins step by 2 and give 125 points.
// The loop stops short of `spins`, so the last point is not entered twice.
std::vector<std::int64_t> fanCheckpoints(std::int64_t spins) {
  std::vector<std::int64_t> points;
  if (spins <= 0) return points;
  const std::int64_t step = std::max<std::int64_t>(1, spins / 100);
  for (std::int64_t k = step; k < spins; k += step) points.push_back(k);
  points.push_back(spins);
  return points;
}

// An index may be added only once: a second time would replace the session's figures but count its
// credits in the fan again.
void MonteCarloPart::add(std::int64_t index, const std::vector<SpinResult>& results) {
  sessions[index] = figuresOf(results);
  const auto points = fanCheckpoints(plan.spins);
  fan.resize(points.size());
  const auto curve = creditCurve(results);
  for (std::size_t c = 0; c < points.size(); ++c) {
    const auto at = static_cast<std::size_t>(points[c]);
    // Checkpoints count spins from 1, the curve from 0. A session with fewer results than planned
    // is left out of the points it did not reach.
    if (at >= 1 && at <= curve.size()) ++fan[c][curve[at - 1]];
  }
}

MonteCarloPart runMonteCarlo(const MonteCarloPlan& plan, int jobs, const SessionPlayer& play,
                             const std::function<void(std::int64_t done)>& progress) {
  if (plan.shards < 1 || plan.shard < 1 || plan.shard > plan.shards) throw std::invalid_argument("no such shard");
  std::vector<std::int64_t> mine;
  // With 10 sessions and 3 shards, shard 2 plays sessions 1, 4 and 7. The shards never overlap and
  // together cover the run.
  for (std::int64_t i = plan.shard - 1; i < plan.sessions; i += plan.shards) mine.push_back(i);

  // Each thread folds its sessions into a part of its own as they finish, so a session's spins are
  // never kept; the parts are keyed by session and count credits, so they add up to the same whole
  // whatever the number of threads.
  const auto blank = [&plan] {
    MonteCarloPart p;
    p.plan = plan;
    // Sized ahead, because the joining loop below reads each point even of a thread that got no
    // session.
    p.fan.resize(fanCheckpoints(plan.spins).size());
    return p;
  };
  std::vector<MonteCarloPart> perThread(static_cast<std::size_t>(std::max(1, jobs)), blank());
  std::atomic<std::size_t> next{0};
  std::atomic<std::int64_t> done{0};
  std::mutex progressMutex;
  auto worker = [&](MonteCarloPart& own) {
    // The atomic counter hands each session to one thread, and a quick thread simply takes more.
    // `play` is called from several threads at once and must allow that.
    for (std::size_t k = next++; k < mine.size(); k = next++) {
      own.add(mine[k], play(sessionSpins(plan.seed, mine[k], plan.spins)));
      const std::int64_t d = ++done;
      if (progress) {
        // The lock keeps the calls from overlapping but does not order them: 6 may be reported
        // before 5.
        std::lock_guard lock(progressMutex);
        progress(d);
      }
    }
  };
  std::vector<std::thread> threads;
  // The calling thread works too, so 4 jobs start three threads and 1 job starts none. The threads
  // hold references into perThread, which must not be resized while they run.
  for (std::size_t t = 1; t < perThread.size(); ++t) threads.emplace_back(worker, std::ref(perThread[t]));
  worker(perThread[0]);
  for (auto& t : threads) t.join();
  MonteCarloPart part = std::move(perThread[0]);
  for (std::size_t t = 1; t < perThread.size(); ++t) {
    // Each session ran on one thread, so no index occurs twice and merge moves every entry. Fan
    // counts can share a credit and are added instead.
    part.sessions.merge(perThread[t].sessions);
    for (std::size_t c = 0; c < part.fan.size(); ++c) {
      for (const auto& [credit, count] : perThread[t].fan[c]) part.fan[c][credit] += count;
    }
  }
  return part;
}

MonteCarloPart mergeParts(const std::vector<MonteCarloPart>& parts) {
  if (parts.empty()) throw std::invalid_argument("nothing to merge");
  MonteCarloPart whole;
  whole.plan = parts.front().plan;
  // The whole is labelled shard 1 of 1, which makes it a valid part in its own right.
  whole.plan.shard = 1;
  whole.plan.shards = 1;
  whole.fan.resize(fanCheckpoints(whole.plan.spins).size());
  // Indexed by shard - 1, so shard numbers must lie in 1..shards, as runMonteCarlo and
  // partFromJson check.
  std::vector<bool> seen(static_cast<std::size_t>(parts.front().plan.shards), false);
  for (const MonteCarloPart& p : parts) {
    const MonteCarloPlan& a = p.plan;
    if (a.seed != whole.plan.seed || a.sessions != whole.plan.sessions || a.spins != whole.plan.spins ||
        a.shards != parts.front().plan.shards) {
      throw std::invalid_argument("the parts come from different runs (seed, sessions, spins or shard count differ)");
    }
    if (seen[static_cast<std::size_t>(a.shard - 1)]) {
      throw std::invalid_argument("shard " + std::to_string(a.shard) + " is given twice");
    }
    seen[static_cast<std::size_t>(a.shard - 1)] = true;
    for (const auto& [index, figures] : p.sessions) whole.sessions[index] = figures;
    if (p.fan.size() != whole.fan.size()) throw std::invalid_argument("a part's fan has the wrong number of points");
    for (std::size_t c = 0; c < p.fan.size(); ++c) {
      for (const auto& [credit, count] : p.fan[c]) whole.fan[c][credit] += count;
    }
  }
  for (std::size_t k = 0; k < seen.size(); ++k) {
    if (!seen[k]) throw std::invalid_argument("shard " + std::to_string(k + 1) + " is missing");
  }
  // A full set of shards does not prove that each one holds all its sessions, so the distinct
  // indices are counted as well.
  if (static_cast<std::int64_t>(whole.sessions.size()) != whole.plan.sessions) {
    throw std::invalid_argument("the parts do not hold every session of the run");
  }
  return whole;
}

nlohmann::json toJson(const MonteCarloPart& part) {
  nlohmann::json sessions = nlohmann::json::array();
  // Written as [index, figures] pairs, which keeps the index a number; the keys of a JSON object
  // would have to be strings.
  for (const auto& [index, f] : part.sessions) sessions.push_back({index, figuresJson(f)});
  nlohmann::json fan = nlohmann::json::array();
  for (const auto& histogram : part.fan) {
    nlohmann::json h = nlohmann::json::array();
    for (const auto& [credit, count] : histogram) h.push_back({credit, count});
    fan.push_back(h);
  }
  const MonteCarloPlan& p = part.plan;
  return {{"format", "korvex-backtest monte-carlo part 1"},
          {"seed", p.seed},
          {"sessions", p.sessions},
          {"spins", p.spins},
          {"shard", p.shard},
          {"shards", p.shards},
          {"figures", sessions},
          {"fan", fan}};
}

MonteCarloPart partFromJson(const nlohmann::json& j) {
  try {
    if (j.at("format") != "korvex-backtest monte-carlo part 1") throw std::invalid_argument("not a Monte-Carlo part");
    MonteCarloPart part;
    part.plan = {j.at("seed").get<std::uint64_t>(), j.at("sessions").get<std::int64_t>(),
                 j.at("spins").get<std::int64_t>(), j.at("shard").get<int>(), j.at("shards").get<int>()};
    if (part.plan.shards < 1 || part.plan.shard < 1 || part.plan.shard > part.plan.shards) {
      throw std::invalid_argument("shard out of range");
    }
    for (const auto& s : j.at("figures")) part.sessions[s.at(0).get<std::int64_t>()] = figuresFromJson(s.at(1));
    for (const auto& h : j.at("fan")) {
      auto& histogram = part.fan.emplace_back();
      for (const auto& entry : h) histogram[entry.at(0).get<std::int64_t>()] += entry.at(1).get<std::int64_t>();
    }
    return part;
  } catch (const nlohmann::json::exception& e) {
    // Missing keys and wrong types end here and leave as the same exception type the checks above
    // throw; those pass through unchanged.
    throw std::invalid_argument(std::string("malformed part: ") + e.what());
  }
}

Distribution distributionOf(std::vector<double> values) {
  Distribution d;
  if (values.empty()) return d;
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (double v : values) sum += v;
  d.mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - d.mean) * (v - d.mean);
  // The sample deviation divides by n - 1, so a single value is given 0 instead of dividing by
  // zero.
  d.sd = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0;
  d.q05 = quantile(values, 0.05);
  d.q25 = quantile(values, 0.25);
  d.q50 = quantile(values, 0.50);
  d.q75 = quantile(values, 0.75);
  d.q95 = quantile(values, 0.95);
  return d;
}

MonteCarloReport reportOf(const MonteCarloPart& run) {
  MonteCarloReport r;
  r.sessions = static_cast<std::int64_t>(run.sessions.size());
  std::vector<double> finals, drawdowns;
  std::int64_t ahead = 0, credit = 0;
  for (const auto& [index, f] : run.sessions) {
    finals.push_back(static_cast<double>(f.finalCredit()));
    drawdowns.push_back(static_cast<double>(f.maxDrawdown));
    // A session that breaks even does not count as ahead.
    if (f.finalCredit() > 0) ++ahead;
    credit += f.finalCredit();
    r.staked += f.staked;
  }
  r.finalCredit = distributionOf(finals);
  r.maxDrawdown = distributionOf(drawdowns);
  r.chanceAhead = r.sessions == 0 ? 0 : static_cast<double>(ahead) / static_cast<double>(r.sessions);
  // Without stakes the ratio is undefined and the return fields keep their defaults. A positive
  // stake also means n is at least 1.
  if (r.staked > 0) {
    // A ratio of sums over sessions; its standard error from the sessions' residuals (delta method).
    r.returnPerChip = static_cast<double>(credit) / static_cast<double>(r.staked);
    const double n = static_cast<double>(r.sessions);
    double residuals = 0;
    for (const auto& [index, f] : run.sessions) {
      // What the session won beyond the overall ratio applied to its stake. Credits -10 and 4 on
      // stakes of 100 each give a ratio of -0.03, residuals -7 and 7, and a standard error of
      // sqrt(98 / 2) / 100 = 0.07.
      const double d = static_cast<double>(f.finalCredit()) - r.returnPerChip * static_cast<double>(f.staked);
      residuals += d * d;
    }
    const double meanStaked = static_cast<double>(r.staked) / n;
    const double se = n > 1 ? std::sqrt(residuals / (n * (n - 1))) / meanStaked : 0;
    // The usual 95% normal interval. With one session the error is 0 and both bounds equal the
    // ratio.
    r.returnLow = r.returnPerChip - 1.96 * se;
    r.returnHigh = r.returnPerChip + 1.96 * se;
  }
  return r;
}

}  // namespace korvex::backtest
