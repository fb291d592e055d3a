/*
 * Turns what the report store returns into the dashboard's JSON texts. The sessions answer joins
 * one table page with totals over all sessions, whose credit curve is first laid end to end and
 * then thinned to a bounded size. The single-session answer expands the stored chains into arrays,
 * and the wheel answer runs the fairness tests on the counted numbers. Every call reads the store
 * afresh, and nothing is cached here.
 */
#include "dashboard_api.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "wheel_fairness.h"

namespace korvex::statd::dashboard {

namespace {

struct SortName {
  SessionOrder order;
  std::string_view name;
};
// Read in both directions, by parseSort and sortName, so a new order needs a row here; without
// one, parseSort cannot yield it and sortName reports it as "-time".
constexpr SortName kSortNames[] = {
    {SessionOrder::NewestFirst, "-time"},        {SessionOrder::OldestFirst, "time"},
    {SessionOrder::MostSpinsFirst, "-spins"},    {SessionOrder::FewestSpinsFirst, "spins"},
    {SessionOrder::HighestFinalFirst, "-final"}, {SessionOrder::LowestFinalFirst, "final"},
};

std::string dump(const nlohmann::json& j) {
  // Stored text is UTF-8 already; whatever is not is shown as U+FFFD rather than failing.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json rowJson(const SessionRow& r) {
  return {{"id", r.id},           {"first", r.first_at}, {"last", r.last_at}, {"reports", r.reports},
          {"spins", r.spins},     {"start", r.start},    {"final", r.final},  {"lowest", r.lowest},
          {"highest", r.highest}, {"version", r.version}};
}

// A test that could not be made sends null, so the page cannot mistake a leftover number for a
// result.
nlohmann::json nullUnless(bool known, double value) {
  return known ? nlohmann::json(value) : nlohmann::json();
}

nlohmann::json testJson(const CategoryTest& t) {
  return {{"observed", t.observed},   {"chi_square", nullUnless(t.testable, t.chiSquare)},
          {"df", t.degreesOfFreedom}, {"p_value", nullUnless(t.testable, t.pValue)},
          {"testable", t.testable},   {"biased", t.biased}};
}

}  // namespace

// The match is exact; an unknown text gives nothing, which leaves the choice of a default to the
// caller.
std::optional<SessionOrder> parseSort(std::string_view text) {
  for (const SortName& s : kSortNames) {
    if (s.name == text) return s.order;
  }
  return std::nullopt;
}

std::string_view sortName(SessionOrder order) {
  for (const SortName& s : kSortNames) {
    if (s.order == order) return s.name;
  }
  return "-time";
}

std::vector<std::int64_t> chainValues(std::string_view chain) {
  std::vector<std::int64_t> out;
  const char* p = chain.data();
  const char* end = p + chain.size();
  while (p < end) {
    std::int64_t v = 0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec == std::errc()) out.push_back(v);
    // On a failed parse `next` has not passed the next '>', so the search skips just the bad item:
    // "3>x>5" gives 3 and 5. An empty chain gives an empty vector.
    p = std::find(next, end, '>');
    if (p < end) ++p;
  }
  return out;
}

// Each session is shifted so that it begins at the net credit reached before it. With graphs
// "100>90>110" (start 100) and "50>60" (start 50), the points are (0,0), (1,-10), (2,10) and
// (3,20).
Curve endToEndCurve(const std::vector<SessionCurve>& sessions, bool withGraphs) {
  Curve c;
  std::int64_t spins = 0, net = 0;
  c.spins.push_back(0);
  c.credit.push_back(0);
  for (const SessionCurve& s : sessions) {
    if (withGraphs) {
      const std::vector<std::int64_t> graph = chainValues(s.graph);
      // The series' first value is the session's start: it is where the previous one ended.
      for (std::size_t i = 1; i < graph.size(); ++i) {
        c.spins.push_back(spins + static_cast<std::int64_t>(i));
        c.credit.push_back(net + graph[i] - s.start);
      }
      // A graph of one value or none holds no spin and adds nothing; the test also keeps back()
      // off an empty vector.
      if (graph.size() > 1) {
        spins += static_cast<std::int64_t>(graph.size()) - 1;
        net += graph.back() - s.start;
      }
    } else {
      spins += s.spins;
      net += s.final - s.start;
      c.spins.push_back(spins);
      c.credit.push_back(net);
    }
  }
  return c;
}

Curve thinned(const Curve& curve, std::size_t points) {
  const std::size_t n = curve.spins.size();
  if (n <= points || points < 4) return curve;
  Curve out;
  auto keep = [&](std::size_t i) {
    out.spins.push_back(curve.spins[i]);
    out.credit.push_back(curve.credit[i]);
  };
  keep(0);
  const std::size_t runs = (points - 2) / 2;
  const std::size_t inner = n - 2;
  for (std::size_t r = 0; r < runs; ++r) {
    // Splits the points between the two ends into nearly equal runs without gaps or overlap. For n
    // = 12 and points = 6 there are 2 runs over 10 inner points, indexes 1 to 5 and 6 to 10, so at
    // most 6 points are kept.
    const std::size_t from = 1 + inner * r / runs;
    const std::size_t to = 1 + inner * (r + 1) / runs;
    if (from >= to) continue;
    const auto [lo, hi] = std::minmax_element(curve.credit.begin() + static_cast<std::ptrdiff_t>(from),
                                              curve.credit.begin() + static_cast<std::ptrdiff_t>(to));
    const auto a = static_cast<std::size_t>(lo - curve.credit.begin());
    const auto b = static_cast<std::size_t>(hi - curve.credit.begin());
    // The lower index goes first, whether it is the minimum or the maximum, so the spin counts
    // stay in ascending order.
    keep(std::min(a, b));
    if (a != b) keep(std::max(a, b));
  }
  keep(n - 1);
  return out;
}

std::string sessionsJson(ReportStore& store, std::int64_t page, SessionOrder order) {
  const StoreOverview o = store.overview();
  // Rounds up: 101 sessions at 50 a page give (101 + 49) / 50 = 3 pages. An empty store still has
  // one page, with no rows.
  const std::int64_t pages = std::max<std::int64_t>(1, (o.sessions + kPageSize - 1) / kPageSize);
  nlohmann::json rows = nlohmann::json::array();
  // `page` must be at least 1, since the offset is (page - 1) * 50; page 3 starts at row 100. A
  // page past the end gets empty rows but still the totals.
  if (page <= pages) {
    for (const SessionRow& r : store.sessionPage(order, (page - 1) * kPageSize, kPageSize))
      rows.push_back(rowJson(r));
  }
  // The same flag must go to the store and to endToEndCurve, because it decides whether the curve
  // is built from the graphs or from the start, final and spins fields.
  const bool withGraphs = o.sessions <= kFullGraphSessions;
  const Curve curve = thinned(endToEndCurve(store.sessionCurves(withGraphs), withGraphs), kCurvePoints);
  return dump({{"page", page},
               {"pages", pages},
               {"per_page", kPageSize},
               {"sort", sortName(order)},
               {"revision", o.revision},
               {"sessions", rows},
               {"totals",
                {{"sessions", o.sessions},
                 {"spins", o.spins},
                 {"final_sum", o.finalSum},
                 {"curve", {{"spins", curve.spins}, {"credit", curve.credit}}}}}});
}

std::optional<std::string> sessionJson(ReportStore& store, const std::string& id) {
  const std::optional<SessionDetail> d = store.session(id);
  if (!d) return std::nullopt;
  return dump(
      {{"session", rowJson(d->row)}, {"results", chainValues(d->stat)}, {"graph", chainValues(d->graph)}});
}

std::string wheelJson(ReportStore& store) {
  const NumberCounts counts = store.numberCounts();
  const std::int64_t sessions = store.overview().sessions;
  const CategoryTest numbers = testNumbers(counts);
  const CategoryTest colours = testColours(counts);

  nlohmann::json n = testJson(numbers);
  // Only the first entry of each of these vectors is sent, one figure for all numbers, so none of
  // them may be empty. The colours below send whole arrays, as green has a different chance from
  // red and black.
  n["expected"] = numbers.expected.front();
  n["sigma"] = numbers.sigma.front();
  n["low"] = numbers.low.front();
  n["high"] = numbers.high.front();
  n["outside"] = numbers.outside;
  n["spins_to_detect"] = numbers.spinsToDetect.front();
  n["verdict"] = verdictText(numbers, "numbers");
  n["detection"] = numbersDetectionText(numbers);

  nlohmann::json c = testJson(colours);
  // `colours.outside` holds indexes into this list, so its order must match both testColours and
  // the "names" array sent to the page: index 2 is "green".
  static const char* const kColourNames[] = {"red", "black", "green"};
  c["names"] = {"red", "black", "green"};
  c["expected"] = colours.expected;
  c["sigma"] = colours.sigma;
  c["low"] = colours.low;
  c["high"] = colours.high;
  nlohmann::json outside = nlohmann::json::array();
  for (std::size_t i : colours.outside) outside.push_back(kColourNames[i]);
  c["outside"] = outside;
  c["spins_to_detect"] = colours.spinsToDetect;
  c["verdict"] = verdictText(colours, "colours");
  c["detection"] = coloursDetectionText(colours);

  return dump({{"sessions", sessions}, {"spins", numbers.spins}, {"numbers", n}, {"colours", c}});
}

}  // namespace korvex::statd::dashboard
