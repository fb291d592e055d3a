/*
 * Turns a plot request into JSON and back, so that it can pass from one process to another. toJson
 * selects the ToJson overload for the request's kind, which writes the format mark, the kind and
 * the data; plotRequestFromJson checks the mark, branches on the kind and reads the same keys. The
 * two directions must change together, and bad input is reported as std::invalid_argument.
 */
#include "backtest/plot_request.h"

#include <stdexcept>

namespace korvex::backtest {

namespace {

// Written into each request and compared as a whole on reading, so both programs must be built
// with the same text.
constexpr const char* kFormat = "korvex-backtest plot 1";
constexpr int kLargestSide = 16384;

nlohmann::json pictureJson(const PictureFile& p) {
  return {{"path", p.path}, {"width", p.width}, {"height", p.height}, {"title", p.title}};
}

// A missing key or wrong type throws the library's own exception, which plotRequestFromJson
// translates.
PictureFile pictureFrom(const nlohmann::json& j) {
  PictureFile p{j.at("path").get<std::string>(), j.at("width").get<int>(), j.at("height").get<int>(),
                j.at("title").get<std::string>()};
  if (p.path.empty()) throw std::invalid_argument("the plot names no file");
  if (p.width < 1 || p.height < 1 || p.width > kLargestSide || p.height > kLargestSide) {
    throw std::invalid_argument("a picture of " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                                " pixels cannot be drawn");
  }
  return p;
}

struct ToJson {
  nlohmann::json operator()(const CreditLinesPlot& p) const {
    nlohmann::json lines = nlohmann::json::array();
    for (const CreditLine& l : p.lines) lines.push_back({{"name", l.name}, {"credit", l.credit}});
    return {{"format", kFormat},
            {"kind", "credit-lines"},
            {"picture", pictureJson(p.picture)},
            {"lines", lines},
            {"stop_win_target", p.refs.stopWinTarget}};
  }
  nlohmann::json operator()(const MonteCarloPlot& p) const {
    nlohmann::json fan = nlohmann::json::array();
    for (const auto& row : p.fan) {
      nlohmann::json pairs = nlohmann::json::array();
      // Pairs instead of an object, because JSON object keys are strings and credits are numbers:
      // a row reads [[-500,3],[0,7]].
      for (const auto& [credit, count] : row) pairs.push_back({credit, count});
      fan.push_back(pairs);
    }
    return {{"format", kFormat},
            {"kind", "monte-carlo"},
            {"picture", pictureJson(p.picture)},
            {"final_credits", p.finalCredits},
            {"checkpoints", p.checkpoints},
            {"fan", fan}};
  }
};

}  // namespace

// An alternative added to PlotRequest without an overload in ToJson fails to compile here.
nlohmann::json toJson(const PlotRequest& request) { return std::visit(ToJson{}, request); }

PlotRequest plotRequestFromJson(const nlohmann::json& j) {
  try {
    if (j.at("format") != kFormat) throw std::invalid_argument("not a korvex-backtest plot");
    const std::string kind = j.at("kind").get<std::string>();
    if (kind == "credit-lines") {
      CreditLinesPlot p{pictureFrom(j.at("picture")), {}, {j.at("stop_win_target").get<int>()}};
      for (const auto& l : j.at("lines")) {
        p.lines.push_back({l.at("name").get<std::string>(), l.at("credit").get<std::vector<std::int64_t>>()});
      }
      return p;
    }
    if (kind == "monte-carlo") {
      MonteCarloPlot p{pictureFrom(j.at("picture")), j.at("final_credits").get<std::vector<std::int64_t>>(),
                       j.at("checkpoints").get<std::vector<std::int64_t>>(), {}};
      for (const auto& row : j.at("fan")) {
        auto& counts = p.fan.emplace_back();
        // A credit listed twice adds up: [500,2] and [500,3] give 5 sessions.
        for (const auto& pair : row) counts[pair.at(0).get<std::int64_t>()] += pair.at(1).get<std::int64_t>();
      }
      // plotMonteCarlo looks up the checkpoint by the row's index, so the counts must agree before
      // drawing.
      if (p.fan.size() != p.checkpoints.size()) {
        throw std::invalid_argument("the fan chart needs one row per checkpoint");
      }
      return p;
    }
    throw std::invalid_argument("unknown plot kind \"" + kind + "\"");
  } catch (const nlohmann::json::exception& e) {
    // Only the JSON library's exceptions are reworded; the std::invalid_argument ones thrown above
    // pass through with their own message.
    throw std::invalid_argument(std::string("a malformed plot: ") + e.what());
  }
}

}  // namespace korvex::backtest
