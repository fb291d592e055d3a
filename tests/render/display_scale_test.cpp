// The window's scale: which source sets it, in which order, and what happens to values a user or a
// desktop may get wrong.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/display_scale.h"

namespace korvex::render {
namespace {

// One row of the table: the sources as given, then the factor, the name of the winning source and
// the number of messages expected for them.
struct Case {
  const char* what;
  ScaleSources sources;
  float factor;
  const char* source;
  std::size_t problems;
};

// Puts the dpi line after two unrelated entries, so each use also checks that the value is picked
// out from among others.
std::string resources(const std::string& dpi) {
  return "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t" + dpi + "\n";
}

TEST(DisplayScale, SourcesInOrderAndBadValuesFallBackWithAMessage) {
  // Sources are tried in the order KORVEX_SCALE, GDK_SCALE, QT_SCALE_FACTOR, Xft.dpi, the display,
  // then the default of 1. A dpi becomes dpi / 96 rounded to the nearest quarter: 110 / 96 is
  // about 1.15, which gives 1.25. Variables outside 1 to 4 are held at the limit with a message,
  // while an out-of-range Xft.dpi is held silently. A measured display counts from 144 dpi
  // upwards, but a desktop setting counts below that too.
  const Case cases[] = {
      {"nothing set", {}, 1, "default", 0},
      {"KORVEX_SCALE first",
       {.korvexScale = "1.5", .gdkScale = "2", .xResources = resources("192")},
       1.5f,
       "KORVEX_SCALE=1.5",
       0},
      {"GDK_SCALE before QT_SCALE_FACTOR", {.gdkScale = "2", .qtScaleFactor = "3"}, 2, "GDK_SCALE=2", 0},
      {"QT_SCALE_FACTOR fractional",
       {.qtScaleFactor = "1.75", .xResources = resources("96")},
       1.75f,
       "QT_SCALE_FACTOR=1.75",
       0},
      {"an empty variable is not set",
       {.korvexScale = "", .gdkScale = " ", .xResources = resources("120")},
       1.25f,
       "Xft.dpi 120",
       0},
      {"Xft.dpi 96", {.xResources = resources("96"), .displayDpi = 200}, 1, "Xft.dpi 96", 0},
      {"Xft.dpi 120", {.xResources = resources("120")}, 1.25f, "Xft.dpi 120", 0},
      {"Xft.dpi 144", {.xResources = resources("144")}, 1.5f, "Xft.dpi 144", 0},
      {"Xft.dpi 168", {.xResources = resources("168")}, 1.75f, "Xft.dpi 168", 0},
      {"Xft.dpi 192", {.xResources = resources("192")}, 2, "Xft.dpi 192", 0},
      {"Xft.dpi to the nearest quarter", {.xResources = resources("110")}, 1.25f, "Xft.dpi 110", 0},
      {"Xft.dpi below 96 keeps 1", {.xResources = resources("72")}, 1, "Xft.dpi 72", 0},
      {"Xft.dpi beyond 4 keeps 4", {.xResources = resources("960")}, 4, "Xft.dpi 960", 0},
      {"no Xft.dpi: the display",
       {.xResources = "Xft.hinting:\t1\n", .displayDpi = 192},
       2,
       "the display's 192 dpi",
       0},
      {"a measured display below 144 dpi", {.displayDpi = 120}, 1, "default", 0},
      {"a measured display of 144 dpi", {.displayDpi = 144}, 1.5f, "the display's 144 dpi", 0},
      {"Windows' 125 % setting",
       {.displayDpi = 120, .dpiIsDesktopSetting = true},
       1.25f,
       "the display's 120 dpi",
       0},
      // Bad values: a message each, then the next source.
      {"Xft.dpi: abc", {.xResources = resources("abc"), .displayDpi = 192}, 2, "the display's 192 dpi", 1},
      {"Xft.dpi: 0", {.xResources = resources("0")}, 1, "default", 1},
      {"GDK_SCALE=0", {.gdkScale = "0", .xResources = resources("144")}, 1.5f, "Xft.dpi 144", 1},
      {"KORVEX_SCALE=abc and GDK_SCALE=-2",
       {.korvexScale = "abc", .gdkScale = "-2", .qtScaleFactor = "2"},
       2,
       "QT_SCALE_FACTOR=2",
       2},
      {"KORVEX_SCALE=2x", {.korvexScale = "2x"}, 1, "default", 1},
      {"KORVEX_SCALE=nan", {.korvexScale = "nan"}, 1, "default", 1},
      {"KORVEX_SCALE=inf", {.korvexScale = "inf"}, 1, "default", 1},
      {"a scale above 4 is held at 4", {.korvexScale = "6"}, 4, "KORVEX_SCALE=6", 1},
      {"a scale below 1 is held at 1", {.gdkScale = "0.5"}, 1, "GDK_SCALE=0.5", 1},
      {"a huge number", {.qtScaleFactor = "1e300"}, 1, "default", 1},
      {"a display without a figure", {.displayDpi = 0.0f}, 1, "default", 0},
  };
  for (const Case& c : cases) {
    const DisplayScale chosen = chooseDisplayScale(c.sources);
    EXPECT_FLOAT_EQ(chosen.factor, c.factor) << c.what;
    EXPECT_EQ(chosen.source, c.source) << c.what;
    EXPECT_EQ(chosen.problems.size(), c.problems) << c.what;
    // The flag and the text must agree: fromDisplay is set exactly when the source names the
    // display.
    EXPECT_EQ(chosen.fromDisplay, chosen.source.starts_with("the display's")) << c.what;
    EXPECT_GE(chosen.factor, kMinDisplayScale) << c.what;
    EXPECT_LE(chosen.factor, kMaxDisplayScale) << c.what;
  }
}

TEST(DisplayScale, MessagesNameTheValueAndKeepBinaryBytesOffTheTerminal) {
  // The escape byte stands for binary data in a resource. The hex escape in the literal ends at
  // the bracket, which is not a hex digit, so the string holds one control byte followed by plain
  // text.
  const DisplayScale bad = chooseDisplayScale({.gdkScale = "0", .xResources = resources("\x1b[31mabc")});
  // An assertion that stops the test, because both elements are indexed below. The messages come
  // in the order the sources are tried, so GDK_SCALE is first.
  ASSERT_EQ(bad.problems.size(), 2u);
  EXPECT_NE(bad.problems[0].find("GDK_SCALE=\"0\""), std::string::npos) << bad.problems[0];
  EXPECT_NE(bad.problems[1].find("Xft.dpi"), std::string::npos) << bad.problems[1];
  EXPECT_EQ(bad.problems[1].find('\x1b'), std::string::npos) << "the escape byte is shown escaped";
  // The message must contain the four characters \x1B written out, in place of the raw byte.
  EXPECT_NE(bad.problems[1].find("\\x1B"), std::string::npos) << bad.problems[1];

  EXPECT_EQ(describeDisplayScale(chooseDisplayScale({})), "") << "nothing is said at scale 1";
  EXPECT_EQ(describeDisplayScale(chooseDisplayScale({.xResources = resources("144")})),
            "window scale 1.5 (from Xft.dpi 144)");
}

// The value comes back as text without the tab or space after the colon. Checking whether it is a
// usable number is left to chooseDisplayScale, which reports "abc" and "0" as problems.
TEST(DisplayScale, TheXftDpiResourceIsFoundAmongOthers) {
  EXPECT_EQ(xftDpiResource(resources("144")), std::optional<std::string>("144"));
  EXPECT_EQ(xftDpiResource("Xft.dpi: 120"), std::optional<std::string>("120")) << "no line break at the end";
  EXPECT_EQ(xftDpiResource("Xft.dpi:\t96\nXft.dpi:\t192\n"), std::optional<std::string>("192"))
      << "the last wins";
  // The X resource wildcard form and a longer name that merely begins with Xft.dpi must both be
  // passed over.
  EXPECT_EQ(xftDpiResource("*dpi:\t144\nXft.dpix:\t1\n"), std::nullopt) << "only Xft.dpi itself";
  EXPECT_EQ(xftDpiResource(""), std::nullopt);
}

// The pairs fit scale / 1.5 rounded up to the next quarter, with 1 as the least. Scale 2 gives
// 1.33 and so 1.5, and scale 4 gives 2.67 and so 2.75. Up to 1.5 the density stays at 1.
TEST(DisplayScale, TheArtIsPaintedDenserOnlyWhereTheWindowOutgrowsIt) {
  const std::vector<std::pair<float, float>> cases = {
      {1, 1}, {1.25f, 1}, {1.5f, 1}, {1.75f, 1.25f}, {2, 1.5f}, {2.5f, 1.75f}, {3, 2}, {4, 2.75f},
  };
  for (const auto& [scale, density] : cases)
    EXPECT_FLOAT_EQ(artDensityFor(scale), density) << "scale " << scale;
}

}  // namespace
}  // namespace korvex::render
