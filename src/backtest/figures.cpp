/*
 * Folds a session's spins into summed figures and a running-credit curve, both counting credit as
 * paid minus staked from 0.
 */
#include "backtest/figures.h"

#include <algorithm>

namespace korvex::backtest {

SessionFigures figuresOf(const std::vector<SpinResult>& results) {
  SessionFigures f;
  std::int64_t credit = 0;
  std::int64_t peak = 0;
  for (const SpinResult& r : results) {
    ++f.spins;
    if (r.staked > 0) ++f.betsPlaced;
    if (r.paid > 0) ++f.hits;
    f.staked += r.staked;
    f.paid += r.paid;
    credit += r.paid - r.staked;
    f.minCredit = std::min(f.minCredit, credit);
    f.maxCredit = std::max(f.maxCredit, credit);
    peak = std::max(peak, credit);
    // The peak starts at 0 and already includes this spin, so the difference is never negative:
    // credits 5, -3, 2 give 8.
    f.maxDrawdown = std::max(f.maxDrawdown, peak - credit);
  }
  return f;
}

std::vector<std::int64_t> creditCurve(const std::vector<SpinResult>& results) {
  std::vector<std::int64_t> curve;
  curve.reserve(results.size());
  std::int64_t credit = 0;
  for (const SpinResult& r : results) curve.push_back(credit += r.paid - r.staked);
  return curve;
}

}  // namespace korvex::backtest
