#include "engine/helpers.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

TEST(DistWheel, SignedPocketsAlongTheTrack) {
  const Track& w = wheelTrack();
  EXPECT_EQ(dist_wheel(0, 32, w), 1);
  EXPECT_EQ(dist_wheel(32, 0, w), -1);
  EXPECT_EQ(dist_wheel(6, 34, w), -1);
  EXPECT_EQ(dist_wheel(0, 6, w), 10);
}
}  // namespace
}  // namespace korvex
