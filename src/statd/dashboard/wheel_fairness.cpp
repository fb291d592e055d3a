/*
 * Turns counts of wheel results into a chi-square goodness-of-fit verdict and the sentences that
 * report it. The two entry points reduce 37 counters to counts with matching probabilities, and
 * one shared routine fills a CategoryTest from them. The text functions read that struct, so they
 * must run after the test. Tail probabilities come from an incomplete gamma function, and
 * bisection over those tails yields critical values and required spins. No state is kept between
 * calls.
 */
#include "wheel_fairness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace korvex::statd {

namespace {

constexpr double kEpsilon = 1e-15;
constexpr double kTiny = 1e-300;

// The regularized lower incomplete gamma function P(a, x) by its power series (x < a + 1).
double gammaSeries(double a, double x) {
  // The n = 0 term is 1/a and each later one is multiplied by x / (a + n). With x < a + 1 that
  // ratio is below 1 from the first step, so the terms shrink.
  double term = 1 / a;
  double sum = term;
  for (int n = 1; n < 100000; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * kEpsilon) break;
  }
  // The factor is combined in logarithms because x^a and the gamma function would overflow
  // separately for large a. It needs x > 0, which upperGamma ensures.
  return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// The regularized upper incomplete gamma function Q(a, x) by its continued fraction (x >= a + 1),
// evaluated with the modified Lentz method.
double gammaContinuedFraction(double a, double x) {
  // With x >= a + 1 this starts at 2 or more, so the first 1 / b cannot divide by zero. Later
  // denominators can vanish, which is why c and d are held away from zero by kTiny.
  double b = x + 1 - a;
  double c = 1 / kTiny;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i < 100000; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < kEpsilon) break;
  }
  return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

// Q(a, x) = 1 - P(a, x).
double upperGamma(double a, double x) {
  if (x <= 0) return 1;
  // Very small tails come straight from the continued fraction; as 1 - P they would lose their
  // digits to cancellation.
  return x < a + 1 ? 1 - gammaSeries(a, x) : gammaContinuedFraction(a, x);
}

// The x in [lo, hi] where a decreasing function falls to the target.
template <typename F>
double solveDecreasing(F f, double target, double lo, double hi) {
  // Bisection: f must decrease and the target must lie between f(hi) and f(lo), otherwise the
  // result drifts to one end. The tolerance is relative to hi above 1 and absolute below.
  for (int i = 0; i < 200 && hi - lo > 1e-9 * std::max(1.0, hi); ++i) {
    const double mid = (lo + hi) / 2;
    (f(mid) > target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

std::string grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 12345 has three left at i =
    // 2, giving 12,345.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string pText(double p) {
  // The cut-off is also where %g would switch to exponent notation.
  if (p < 0.0001) return "p < 0.0001";
  char text[64];
  std::snprintf(text, sizeof text, "p = %.2g", p);
  return text;
}

// The spins a fair wheel needs for the test to apply at all: every expected count kMinExpected.
std::int64_t spinsToTest(const std::vector<double>& probability) {
  const double least = *std::min_element(probability.begin(), probability.end());
  // The rarest category has the smallest expected count, so it decides. For 1/37 this is 5 * 37 =
  // 185; the 1e-9 stops a rounding error from making it 186.
  return static_cast<std::int64_t>(std::ceil(kMinExpected / least - 1e-9));
}

}  // namespace

// Zero gives false just as black does, so callers must separate it first.
bool isRedNumber(int n) {
  static constexpr int kRed[] = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
  return std::find(std::begin(kRed), std::end(kRed), n) != std::end(kRed);
}

double chiSquareSurvival(double x, int df) {
  return upperGamma(df / 2.0, x / 2);
}

double chiSquareCritical(double p, int df) {
  // The upper end lies 200 standard deviations, sqrt(2 df) each, plus 200 above the mean df. For
  // df = 2 and p = 0.001 the search runs over 0 to 602 and ends near 13.82.
  return solveDecreasing([df](double x) { return chiSquareSurvival(x, df); }, p, 0,
                         df + 200 * std::sqrt(2.0 * df) + 200);
}

// A Poisson mixture of central chi-squares with df + 2j degrees of freedom, weights e^-h h^j / j!
// for h = lambda / 2; terms far out in the Poisson tail add nothing.
double noncentralChiSquareSurvival(double x, int df, double lambda) {
  // At lambda = 0 the weight formula would compute 0 * log(0), which is NaN.
  if (lambda <= 0) return chiSquareSurvival(x, df);
  const double h = lambda / 2;
  const int last = static_cast<int>(h + 15 * std::sqrt(h + 1) + 40);
  double sum = 0;
  for (int j = 0; j <= last; ++j) {
    const double weight = std::exp(-h + j * std::log(h) - std::lgamma(j + 1.0));
    sum += weight * chiSquareSurvival(x, df + 2 * j);
  }
  return std::min(1.0, sum);
}

CategoryTest testCategories(const std::vector<std::int64_t>& observed,
                            const std::vector<double>& probability) {
  if (observed.size() != probability.size() || observed.size() < 2)
    throw std::invalid_argument("testCategories: one probability per category, at least two");
  CategoryTest t;
  t.observed = observed;
  t.probability = probability;
  t.spins = std::accumulate(observed.begin(), observed.end(), std::int64_t{0});
  t.degreesOfFreedom = static_cast<int>(observed.size()) - 1;
  const double n = static_cast<double>(t.spins);
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double p = probability[i];
    const double e = n * p;
    // Binomial standard deviation: 3,700 spins at 1/37 give an expected 100 and sigma 9.86, so a
    // band of about 70.4 to 129.6.
    const double s = std::sqrt(n * p * (1 - p));
    t.expected.push_back(e);
    t.sigma.push_back(s);
    t.low.push_back(std::max(0.0, e - 3 * s));  // no count is below 0
    t.high.push_back(e + 3 * s);
    const auto o = static_cast<double>(observed[i]);
    if (t.spins > 0 && (o < e - 3 * s || o > e + 3 * s)) t.outside.push_back(i);
  }
  // Below this the struct's defaults stand (chiSquare 0, pValue 1, not biased), and with no spins
  // the division by a zero expected count is never reached.
  t.testable = t.spins >= spinsToTest(probability);
  if (t.testable) {
    for (std::size_t i = 0; i < observed.size(); ++i) {
      const double d = static_cast<double>(observed[i]) - t.expected[i];
      t.chiSquare += d * d / t.expected[i];
    }
    t.pValue = chiSquareSurvival(t.chiSquare, t.degreesOfFreedom);
    t.biased = t.pValue < kBiasLevel;
  }

  // A wheel on which category k comes up kDetectedExcess times as often, the others sharing the
  // rest in their fair proportions, is off by lambda = spins * shift from the fair one; the test
  // finds it with kDetectionPower once lambda reaches what the noncentral chi-square needs.
  const double critical = chiSquareCritical(kBiasLevel, t.degreesOfFreedom);
  // Depends only on the number of categories, not the counts, so it is available before the wheel
  // is testable. Doubling hi first guarantees that the bisection brackets the answer.
  const double neededLambda = [&] {
    double hi = 1;
    while (noncentralChiSquareSurvival(critical, t.degreesOfFreedom, hi) < kDetectionPower) hi *= 2;
    // Power rises with lambda, so function and target are both negated to suit solveDecreasing.
    return solveDecreasing(
        [&](double lambda) { return -noncentralChiSquareSurvival(critical, t.degreesOfFreedom, lambda); },
        -kDetectionPower, 0, hi);
  }();
  for (std::size_t k = 0; k < probability.size(); ++k) {
    const double raised = probability[k] * kDetectedExcess;
    // Keeps the altered probabilities summing to 1: raising red from 18/37 to 19.8/37 scales the
    // others by 17.2/19.
    const double othersScale = (1 - raised) / (1 - probability[k]);
    double shift = 0;
    for (std::size_t i = 0; i < probability.size(); ++i) {
      const double p1 = i == k ? raised : probability[i] * othersScale;
      // For one number at 1/37 the sum is 0.01/36, so each unit of lambda costs 3,600 spins; for
      // red it is 0.01 * 18/19, about 106 spins.
      shift += (p1 - probability[i]) * (p1 - probability[i]) / probability[i];
    }
    t.spinsToDetect.push_back(static_cast<std::int64_t>(std::ceil(neededLambda / shift)));
  }
  return t;
}

CategoryTest testNumbers(const std::array<std::int64_t, 37>& counts) {
  return testCategories(std::vector<std::int64_t>(counts.begin(), counts.end()),
                        std::vector<double>(37, 1.0 / 37));
}

CategoryTest testColours(const std::array<std::int64_t, 37>& counts) {
  // The order is red, black, green; the probabilities below and the indexes in
  // coloursDetectionText rely on it.
  std::vector<std::int64_t> colours(3, 0);
  for (int n = 0; n < 37; ++n)
    colours[n == 0 ? 2 : isRedNumber(n) ? 0 : 1] += counts[static_cast<std::size_t>(n)];
  return testCategories(colours, {18.0 / 37, 18.0 / 37, 1.0 / 37});
}

std::string verdictText(const CategoryTest& t, const std::string& what) {
  // Checked first because an untested result also has biased false and would otherwise read as no
  // bias.
  if (!t.testable) {
    return "Too few spins to test the " + what + " yet: the test needs at least " +
           grouped(spinsToTest(t.probability)) + " spins, these sessions have " + grouped(t.spins) + ".";
  }
  const std::string figures = "chi-square " + fixed(t.chiSquare, 2) + " with " +
                              std::to_string(t.degreesOfFreedom) + " degrees of freedom, " + pText(t.pValue);
  if (t.biased) {
    return "The " + what +
           " show a bias at the 0.1 % level: a fair wheel gives results this uneven less than once in " +
           "1,000 sets of this many spins (" + figures + ").";
  }
  return "The " + what +
         " show no bias at the 0.1 % level: results at least this uneven are common on a fair wheel (" +
         figures + ").";
}

std::string numbersDetectionText(const CategoryTest& numbers) {
  // The 10 %, 8 in 10 and 0.1 % in the sentence are literals, so they must be changed together
  // with kDetectedExcess, kDetectionPower and kBiasLevel.
  const std::int64_t need = *std::max_element(numbers.spinsToDetect.begin(), numbers.spinsToDetect.end());
  return "To find one number that comes up 10 % more often than it should, this test needs about " +
         grouped(need) +
         " spins (it then finds 8 such wheels in 10 at the 0.1 % level); these sessions have " +
         grouped(numbers.spins) + ".";
}

std::string coloursDetectionText(const CategoryTest& colours) {
  // Needs a result from testColours, as it reads entries 0 to 2 by position.
  return "To find red or black coming up 10 % more often than it should, this test needs about " +
         grouped(std::max(colours.spinsToDetect[0], colours.spinsToDetect[1])) +
         " spins, and for zero (green) about " + grouped(colours.spinsToDetect[2]) +
         " (8 such wheels in 10 found at the 0.1 % level); these sessions have " + grouped(colours.spins) +
         ".";
}

}  // namespace korvex::statd
