// The fake screen the watcher's tests and the program's headless runs use: it copies what the test
// put on its screen, refuses what the real ports refuse, fails when told to and counts captures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen_fake.h"

namespace korvex::platform {
namespace {

// A screen whose every pixel differs from its neighbours, none of them black.
RgbImage patterned(int width, int height) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.set(x, y,
                {static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1),
                 static_cast<std::uint8_t>((x * 7 + y * 13) % 256)});
    }
  }
  return image;
}

TEST(FakeScreen, CopiesTheRectangleOfItsPicture) {
  FakeScreen screen(patterned(64, 48));
  for (ScreenRect rect : {ScreenRect{0, 0, 64, 48}, ScreenRect{5, 7, 10, 3}, ScreenRect{63, 47, 1, 1},
                          ScreenRect{0, 40, 64, 8}}) {
    RgbImage copy;
    std::string whyNot;
    ASSERT_TRUE(screen.capture(rect, copy, whyNot)) << whyNot;
    ASSERT_EQ(copy.width, rect.width);
    ASSERT_EQ(copy.height, rect.height);
    ASSERT_EQ(copy.rgb.size(), static_cast<std::size_t>(rect.width * rect.height * 3));
    for (int y = 0; y < rect.height; ++y) {
      for (int x = 0; x < rect.width; ++x) {
        ASSERT_EQ(copy.at(x, y), screen.picture().at(rect.x + x, rect.y + y)) << x << "," << y;
      }
    }
  }
  // A change to the picture shows in the next copy.
  screen.picture().set(6, 8, {200, 100, 50});
  RgbImage copy;
  std::string whyNot;
  ASSERT_TRUE(screen.capture({5, 7, 2, 2}, copy, whyNot));
  EXPECT_EQ(copy.at(1, 1), (std::array<std::uint8_t, 3>{200, 100, 50}));
}

TEST(FakeScreen, RefusesWhatTheRealPortsRefuseAndSaysWhy) {
  struct Case {
    ScreenRect rect;
    const char* reason;
  };
  const std::vector<Case> cases{
      {{-1, 0, 10, 10}, "not wholly on the screen"},
      {{0, -3, 10, 10}, "not wholly on the screen"},
      {{60, 0, 5, 10}, "not wholly on the screen"},
      {{0, 40, 10, 9}, "not wholly on the screen"},
      {{100, 100, 5, 5}, "not wholly on the screen"},
      {{2147483600, 0, 100, 1}, "not wholly on the screen"},
      {{0, 0, 0, 10}, "empty"},
      {{0, 0, 10, -1}, "empty"},
  };
  FakeScreen screen(patterned(64, 48));
  for (const Case& c : cases) {
    RgbImage copy(2, 2);
    const RgbImage before = copy;
    std::string whyNot;
    EXPECT_FALSE(screen.capture(c.rect, copy, whyNot)) << c.reason;
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
    EXPECT_EQ(copy, before) << "a refused copy leaves the picture as it was";
  }

  // An all-black copy, as compositors hand out for windows a program may not see.
  RgbImage dark = patterned(64, 48);
  for (int y = 10; y < 20; ++y) {
    for (int x = 10; x < 20; ++x) dark.set(x, y, {0, 0, 0});
  }
  screen.setPicture(dark);
  RgbImage copy;
  std::string whyNot;
  EXPECT_FALSE(screen.capture({10, 10, 10, 10}, copy, whyNot));
  EXPECT_NE(whyNot.find("all black"), std::string::npos) << whyNot;
  EXPECT_TRUE(screen.capture({10, 10, 11, 10}, copy, whyNot)) << "one pixel that is not black is enough";
}

TEST(FakeScreen, FailsTheNextCapturesWhenToldAndCountsEveryCapture) {
  FakeScreen screen(patterned(16, 16));
  const auto attempt = [&](std::string& whyNot) {
    RgbImage copy;
    whyNot.clear();
    return screen.capture({0, 0, 4, 4}, copy, whyNot);
  };
  std::string whyNot;
  screen.failNext("the server went away", 2);
  EXPECT_FALSE(attempt(whyNot));
  EXPECT_EQ(whyNot, "the server went away");
  EXPECT_FALSE(attempt(whyNot));
  EXPECT_TRUE(attempt(whyNot)) << "two failures, then copies again: " << whyNot;

  screen.failNext("locked");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(attempt(whyNot));
  EXPECT_EQ(whyNot, "locked");
  screen.recover();
  EXPECT_TRUE(attempt(whyNot)) << whyNot;
  EXPECT_EQ(screen.captures(), 9);
}

}  // namespace
}  // namespace korvex::platform
