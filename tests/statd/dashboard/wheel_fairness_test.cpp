// The wheel's fairness figures: the chi-square distribution against printed tables, the test on a
// fair and a biased sample against the sums done here, the ±3σ bands, and the spins needed to find
// a hot number against a simulation of such wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "statd/dashboard/wheel_fairness.h"

namespace korvex::statd {
namespace {

double chiSquareHere(const std::vector<std::int64_t>& observed, const std::vector<double>& probability) {
  const double n = static_cast<double>(std::accumulate(observed.begin(), observed.end(), std::int64_t{0}));
  double x = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double e = n * probability[i];
    x += (static_cast<double>(observed[i]) - e) * (static_cast<double>(observed[i]) - e) / e;
  }
  return x;
}

// Upper critical values of the chi-square distribution as statistics tables print them.
TEST(ChiSquare, SurvivalMatchesPrintedCriticalValues) {
  struct Case {
    int df;
    double x, p;
  };
  const Case cases[] = {{36, 67.985, 0.001}, {36, 50.998, 0.05}, {36, 35.336, 0.5}, {36, 23.269, 0.95},
                        {2, 13.816, 0.001},  {2, 5.991, 0.05},   {1, 3.841, 0.05},  {10, 18.307, 0.05}};
  for (const Case& c : cases) {
    EXPECT_NEAR(chiSquareSurvival(c.x, c.df), c.p, c.p * 2e-3) << "df " << c.df << ", x " << c.x;
    EXPECT_NEAR(chiSquareCritical(c.p, c.df), c.x, 2e-3) << "df " << c.df << ", p " << c.p;
  }
  EXPECT_DOUBLE_EQ(chiSquareSurvival(0, 36), 1.0);
  // With two degrees of freedom the survival is exp(-x/2) exactly.
  EXPECT_NEAR(chiSquareSurvival(7.3, 2), std::exp(-3.65), 1e-12);
  // Noncentrality 0 is the central distribution; more of it moves mass to the right.
  EXPECT_NEAR(noncentralChiSquareSurvival(50.998, 36, 0), 0.05, 1e-4);
  EXPECT_GT(noncentralChiSquareSurvival(50.998, 36, 10), 0.05);
}

TEST(WheelFairness, AFairSampleShowsNoBiasWithTheChiSquareComputedHere) {
  std::array<std::int64_t, 37> counts{};
  for (int n = 0; n < 37; ++n) counts[static_cast<std::size_t>(n)] = 100 + (n % 5) * 4 - 8;  // 92 ... 108
  const CategoryTest t = testNumbers(counts);
  const std::vector<std::int64_t> observed(counts.begin(), counts.end());
  const double expected = chiSquareHere(observed, std::vector<double>(37, 1.0 / 37));
  EXPECT_EQ(t.spins, std::accumulate(observed.begin(), observed.end(), std::int64_t{0}));
  ASSERT_TRUE(t.testable);
  EXPECT_NEAR(t.chiSquare, expected, 1e-9);
  EXPECT_EQ(t.degreesOfFreedom, 36);
  EXPECT_NEAR(t.pValue, chiSquareSurvival(expected, 36), 1e-12);
  EXPECT_GT(t.pValue, 0.5);
  EXPECT_FALSE(t.biased);
  EXPECT_TRUE(t.outside.empty());
  EXPECT_NE(verdictText(t, "numbers").find("show no bias at the 0.1 % level"), std::string::npos);
}

// 17 comes up 300 times, every other number 100 times: a chi-square of 4,800 / 13 by hand.
TEST(WheelFairness, ABiasedSampleIsFoundAndItsNumberIsOutsideTheBand) {
  std::array<std::int64_t, 37> counts{};
  counts.fill(100);
  counts[17] = 300;
  const CategoryTest t = testNumbers(counts);
  const double n = 3900, e = n / 37;
  const double byHand = (36 * (100 - e) * (100 - e) + (300 - e) * (300 - e)) / e;
  EXPECT_NEAR(t.chiSquare, byHand, 1e-9);
  EXPECT_NEAR(byHand, 4800.0 / 13, 1e-9);
  EXPECT_LT(t.pValue, 1e-12);
  EXPECT_TRUE(t.biased);
  EXPECT_EQ(t.outside, std::vector<std::size_t>{17});
  const double sigma = std::sqrt(n * (1.0 / 37) * (36.0 / 37));
  EXPECT_NEAR(t.sigma[0], sigma, 1e-9);
  EXPECT_NEAR(t.low[0], e - 3 * sigma, 1e-9);
  EXPECT_NEAR(t.high[0], e + 3 * sigma, 1e-9);
  EXPECT_NE(verdictText(t, "numbers").find("show a bias at the 0.1 % level"), std::string::npos);

  // The same counts as colours: 17 is black.
  const CategoryTest c = testColours(counts);
  EXPECT_EQ(c.observed, (std::vector<std::int64_t>{1800, 2000, 100}));
  EXPECT_NEAR(c.chiSquare, chiSquareHere(c.observed, {18.0 / 37, 18.0 / 37, 1.0 / 37}), 1e-9);
  EXPECT_EQ(c.degreesOfFreedom, 2);
}

TEST(WheelFairness, TooFewSpinsAreSaidSoAndGiveNoFigures) {
  std::array<std::int64_t, 37> counts{};
  counts[3] = 10;
  counts[0] = 2;
  for (const CategoryTest& t : {testNumbers(counts), testColours(counts)}) {
    EXPECT_FALSE(t.testable);
    EXPECT_FALSE(t.biased);
  }
  EXPECT_EQ(
      verdictText(testNumbers(counts), "numbers"),
      "Too few spins to test the numbers yet: the test needs at least 185 spins, these sessions have 12.");
  const CategoryTest empty = testNumbers({});
  EXPECT_EQ(empty.spins, 0);
  EXPECT_TRUE(empty.outside.empty()) << "nothing is outside the band of no spins";
}

// The spins the page says a hot category needs: wheels with that category 10 % more likely, spun
// that often and tested at the 0.1 % level, are found biased about 8 times in 10.
TEST(WheelFairness, TheSpinsToDetectAHotCategoryFindItEightTimesInTen) {
  std::mt19937_64 random(20261217);
  struct Case {
    const char* what;
    std::vector<double> fair;
    std::size_t hot;
    double critical;  // the printed chi-square at 0.1 % for its degrees of freedom
    int trials;
  };
  const std::vector<Case> cases = {
      {"a number", std::vector<double>(37, 1.0 / 37), 17, 67.985, 2000},
      {"red", {18.0 / 37, 18.0 / 37, 1.0 / 37}, 0, 13.816, 2000},
      {"green", {18.0 / 37, 18.0 / 37, 1.0 / 37}, 2, 13.816, 2000},
  };
  for (const Case& c : cases) {
    const CategoryTest plan = testCategories(std::vector<std::int64_t>(c.fair.size(), 0), c.fair);
    const std::int64_t spins = plan.spinsToDetect[c.hot];
    std::vector<double> hot = c.fair;
    for (std::size_t i = 0; i < hot.size(); ++i)
      hot[i] = i == c.hot ? c.fair[i] * 1.1 : c.fair[i] * (1 - c.fair[c.hot] * 1.1) / (1 - c.fair[c.hot]);
    int found = 0;
    for (int trial = 0; trial < c.trials; ++trial) {
      // The counts of `spins` spins of the hot wheel, drawn category by category: each takes a
      // binomial share of the spins the ones before it left.
      std::vector<std::int64_t> counts(hot.size(), 0);
      std::int64_t left = spins;
      double rest = 1;
      for (std::size_t i = 0; i + 1 < hot.size(); ++i) {
        counts[i] = std::binomial_distribution<std::int64_t>(left, std::min(1.0, hot[i] / rest))(random);
        left -= counts[i];
        rest -= hot[i];
      }
      counts.back() = left;
      found += chiSquareHere(counts, c.fair) > c.critical ? 1 : 0;
    }
    const double share = static_cast<double>(found) / c.trials;
    // Four standard errors of a share of 0.8 either way.
    EXPECT_NEAR(share, 0.8, 4 * std::sqrt(0.16 / c.trials)) << c.what << " after " << spins << " spins";
  }
}

}  // namespace
}  // namespace korvex::statd
