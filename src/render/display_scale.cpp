#include "render/display_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvex::render {
namespace {

constexpr float kBaseDpi = 96;
// Screens measured below this density are used at 100 % by desktops (ordinary and laptop screens
// of 96 to 140 dpi); above it the window would be too small to read.
constexpr float kDenseMeasuredDpi = 144;

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text as a finite number; nullopt for anything else ("abc", "2x", "", "nan").
std::optional<float> numberIn(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string figure(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Shown in a message: at most 40 bytes, control characters and bytes outside ASCII escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  if (text.size() > 40) out += "...";
  return out + "\"";
}

float nearestQuarter(float value) {
  return std::round(value * 4) / 4;
}

// A factor given directly (an environment variable): limited to the range with a message; nullopt
// (with a message) when it is no positive number.
std::optional<float> directFactor(std::string_view name, std::string_view text,
                                  std::vector<std::string>& problems) {
  const std::optional<float> value = numberIn(text);
  if (!value || *value <= 0) {
    problems.push_back(std::string(name) + "=" + quoted(text) +
                       " is not a scale (a number from 1 to 4): ignored");
    return std::nullopt;
  }
  if (*value > kMaxDisplayScale) {
    problems.push_back(std::string(name) + "=" + figure(*value) + " is above the largest scale, 4: using 4");
    return kMaxDisplayScale;
  }
  if (*value < kMinDisplayScale) {
    problems.push_back(std::string(name) + "=" + figure(*value) + " is below the smallest scale, 1: using 1");
    return kMinDisplayScale;
  }
  return *value;
}

// A factor from dots per inch, to the nearest quarter and within the range.
float dpiFactor(float dpi) {
  return std::clamp(nearestQuarter(dpi / kBaseDpi), kMinDisplayScale, kMaxDisplayScale);
}

bool set(const std::optional<std::string>& text) {
  return text && !trimmed(*text).empty();
}

}  // namespace

std::optional<std::string> xftDpiResource(std::string_view resources) {
  std::optional<std::string> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    line = trimmed(line);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    found = std::string(trimmed(line.substr(colon + 1)));  // the last one counts, as in Xrm
  }
  return found;
}

DisplayScale chooseDisplayScale(const ScaleSources& sources) {
  DisplayScale chosen;
  struct Variable {
    const char* name;
    const std::optional<std::string>& text;
  };
  for (const Variable& v :
       {Variable{"KORVEX_SCALE", sources.korvexScale}, Variable{"GDK_SCALE", sources.gdkScale},
        Variable{"QT_SCALE_FACTOR", sources.qtScaleFactor}}) {
    if (!set(v.text)) continue;
    if (const auto factor = directFactor(v.name, *v.text, chosen.problems)) {
      chosen.factor = *factor;
      chosen.source = std::string(v.name) + "=" + std::string(trimmed(*v.text));
      return chosen;
    }
  }
  if (sources.xResources) {
    if (const auto text = xftDpiResource(*sources.xResources)) {
      const std::optional<float> dpi = numberIn(*text);
      if (dpi && *dpi > 0) {
        chosen.factor = dpiFactor(*dpi);
        chosen.source = "Xft.dpi " + figure(*dpi);
        return chosen;
      }
      chosen.problems.push_back("the X resource Xft.dpi: " + quoted(*text) +
                                " is not a number of dots per inch: ignored");
    }
  }
  if (sources.displayDpi && std::isfinite(*sources.displayDpi) && *sources.displayDpi > 0) {
    const float dpi = *sources.displayDpi;
    if (sources.dpiIsDesktopSetting || dpi >= kDenseMeasuredDpi) {
      chosen.factor = dpiFactor(dpi);
      chosen.source = "the display's " + figure(std::round(dpi)) + " dpi";
      chosen.fromDisplay = true;
      return chosen;
    }
  }
  chosen.source = "default";
  return chosen;
}

std::string describeDisplayScale(const DisplayScale& scale) {
  if (scale.factor == 1) return {};
  return "window scale " + figure(scale.factor) + " (from " + scale.source + ")";
}

float artDensityFor(float scale) {
  constexpr float kPixelsPerWindowPixelAtOne = 1.45f;
  if (!std::isfinite(scale)) return 1;
  return std::max(1.0f, std::round(scale / kPixelsPerWindowPixelAtOne * 4) / 4);
}

}  // namespace korvex::render
