// Whether the wheel behind the stored sessions is fair: counts of results against what a fair
// single-zero wheel gives, a chi-square test of goodness of fit, a band of ±3 standard deviations
// per category, and the number of spins the test needs to find a category that comes up 10 % more
// often than it should. Once for the 37 numbers and once for red, black and green.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::statd {

// The level the verdicts are given at, and the share of biased wheels the test should find when
// the spins it needs are counted.
inline constexpr double kBiasLevel = 0.001;
inline constexpr double kDetectionPower = 0.8;
inline constexpr double kDetectedExcess = 1.10;  // a category coming up 10 % more often
// The chi-square approximation needs every expected count at least this large.
inline constexpr double kMinExpected = 5.0;

struct CategoryTest {
  std::vector<std::int64_t> observed;
  std::vector<double> probability;  // of each category on a fair wheel
  std::int64_t spins = 0;
  std::vector<double> expected, sigma, low, high;  // low and high: expected ∓ 3 sigma, low at least 0
  std::vector<std::size_t> outside;                // the categories whose count is outside the band
  int degreesOfFreedom = 0;
  bool testable = false;  // every expected count is at least kMinExpected
  double chiSquare = 0;   // meaningful only when testable
  double pValue = 1;
  bool biased = false;  // testable and pValue < kBiasLevel
  // Per category: the spins after which the test, at kBiasLevel, finds a wheel on which that
  // category comes up kDetectedExcess times as often (the others proportionally less) with
  // probability kDetectionPower.
  std::vector<std::int64_t> spinsToDetect;
};

// The test of counts against the probabilities of a fair wheel (they sum to 1).
CategoryTest testCategories(const std::vector<std::int64_t>& observed,
                            const std::vector<double>& probability);

// The 37 numbers, each 1/37.
CategoryTest testNumbers(const std::array<std::int64_t, 37>& counts);
// Red, black and green (zero) from the numbers' counts: 18/37, 18/37, 1/37.
CategoryTest testColours(const std::array<std::int64_t, 37>& counts);
bool isRedNumber(int number);

// P(X > x) for X chi-square distributed with df degrees of freedom.
double chiSquareSurvival(double x, int df);
// The x with chiSquareSurvival(x, df) = p.
double chiSquareCritical(double p, int df);
// P(X > x) for X noncentral chi-square with df degrees of freedom and noncentrality lambda.
double noncentralChiSquareSurvival(double x, int df, double lambda);

// The page's plain sentences: whether the data show a bias, and what the test needs to find one.
// `what` names the categories ("numbers", "colours").
std::string verdictText(const CategoryTest& t, const std::string& what);
std::string numbersDetectionText(const CategoryTest& numbers);
std::string coloursDetectionText(const CategoryTest& colours);

}  // namespace korvex::statd
