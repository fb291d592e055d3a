// Monte-Carlo runs: the same seed gives the same part whatever the threads, shards merge into the
// whole run, bad parts are refused, the report's figures, and the honest accounting: the return per
// chip of a random run lies within its confidence interval of the wheel's -1/37.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "backtest/monte_carlo.h"
#include "backtest/session_play.h"

namespace korvex::backtest {
namespace {

SessionPlayer defaultAdvice() {
  return [](const std::vector<int>& spins) { return playSession(spins, PlayOptions{}); };
}

TEST(MonteCarlo, SessionsAreUniformAndTheirOwn) {
  EXPECT_EQ(sessionSpins(5, 3, 100), sessionSpins(5, 3, 100));
  EXPECT_NE(sessionSpins(5, 3, 100), sessionSpins(5, 4, 100));
  EXPECT_NE(sessionSpins(5, 3, 100), sessionSpins(6, 3, 100));
  std::vector<int> counts(37, 0);
  const auto spins = sessionSpins(1, 0, 37000);
  for (int s : spins) {
    ASSERT_GE(s, 0);
    ASSERT_LE(s, 36);
    ++counts[static_cast<std::size_t>(s)];
  }
  for (int c : counts) EXPECT_NEAR(c, 1000, 150);
}

TEST(MonteCarlo, TheSameSeedGivesTheSameRunOnOneOrTwoThreadsAndMergedShards) {
  const MonteCarloPlan plan{42, 12, 120, 1, 1};
  const MonteCarloPart one = runMonteCarlo(plan, 1, defaultAdvice());
  const MonteCarloPart two = runMonteCarlo(plan, 2, defaultAdvice());
  EXPECT_EQ(toJson(one), toJson(two));

  std::vector<MonteCarloPart> parts;
  for (int k : {3, 1, 2}) {
    MonteCarloPlan p = plan;
    p.shard = k;
    p.shards = 3;
    parts.push_back(partFromJson(toJson(runMonteCarlo(p, 2, defaultAdvice()))));  // through JSON, as between machines
  }
  EXPECT_EQ(toJson(mergeParts(parts)), toJson(one));
  const MonteCarloReport whole = reportOf(one), merged = reportOf(mergeParts(parts));
  EXPECT_EQ(merged.finalCredit.q50, whole.finalCredit.q50);
  EXPECT_EQ(merged.returnPerChip, whole.returnPerChip);
}

TEST(MonteCarlo, PartsThatDoNotMakeOneRunAreRefused) {
  const MonteCarloPlan plan{7, 6, 40, 1, 2};
  const MonteCarloPart first = runMonteCarlo(plan, 1, defaultAdvice());
  MonteCarloPlan secondPlan = plan;
  secondPlan.shard = 2;
  const MonteCarloPart second = runMonteCarlo(secondPlan, 1, defaultAdvice());
  MonteCarloPlan otherSeed = secondPlan;
  otherSeed.seed = 8;
  const MonteCarloPart foreign = runMonteCarlo(otherSeed, 1, defaultAdvice());
  struct Case {
    const char* what;
    std::vector<MonteCarloPart> parts;
    const char* says;
  };
  for (const Case& c : {Case{"a shard missing", {first}, "shard 2 is missing"},
                        Case{"a shard twice", {first, first, second}, "shard 1 is given twice"},
                        Case{"another run's shard", {first, foreign}, "different runs"}, Case{"nothing", {}, "nothing"}}) {
    try {
      mergeParts(c.parts);
      ADD_FAILURE() << c.what;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
  EXPECT_THROW(partFromJson(nlohmann::json{{"format", "something else"}}), std::invalid_argument);
  EXPECT_THROW(partFromJson(nlohmann::json::parse(R"({"format":"korvex-backtest monte-carlo part 1","seed":1})")),
               std::invalid_argument);
}

TEST(MonteCarlo, DistributionFigures) {
  const Distribution d = distributionOf({5, 1, 3, 2, 4});
  EXPECT_DOUBLE_EQ(d.mean, 3);
  EXPECT_NEAR(d.sd, 1.5811, 1e-4);
  EXPECT_DOUBLE_EQ(d.q50, 3);
  EXPECT_DOUBLE_EQ(d.q25, 2);
  EXPECT_DOUBLE_EQ(d.q05, 1.2);
  EXPECT_DOUBLE_EQ(d.q95, 4.8);
}

// Every atom on, so most spins carry a bet; the interval must hold the wheel's -1/37, and a payout
// of 35 instead of 36 (or a stake counted twice) would shift the estimate far outside it.
TEST(MonteCarlo, TheReturnPerChipOfARandomRunMatchesTheWheel) {
  const int sessions = std::getenv("KORVEX_BACKTEST_BIG") != nullptr ? 60000 : 6000;
  PlayOptions all;
  all.atoms = IntList(cAtoms_click, 1);
  const MonteCarloPart run = runMonteCarlo({1, sessions, 150, 1, 1}, 2,
                                           [&](const std::vector<int>& spins) { return playSession(spins, all); });
  const MonteCarloReport r = reportOf(run);
  ASSERT_GT(r.staked, 100000);
  EXPECT_LE(r.returnLow, kWheelReturnPerChip);
  EXPECT_GE(r.returnHigh, kWheelReturnPerChip);
  EXPECT_LT(r.returnHigh - r.returnLow, 0.02) << "narrower than the shift a payout of 35 would make (about 0.027)";
  std::printf("return per chip %.4f, 95 %% interval %.4f to %.4f over %lld chips\n", r.returnPerChip, r.returnLow,
              r.returnHigh, static_cast<long long>(r.staked));
}

}  // namespace
}  // namespace korvex::backtest
