// Test helper: asserts that a call throws std::invalid_argument whose message names what was wrong.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvex::scene::test_support {

template <typename Fn>
void expectInvalidArgument(Fn&& fn, std::initializer_list<std::string_view> mentions) {
  try {
    fn();
    ADD_FAILURE() << "expected std::invalid_argument";
  } catch (const std::invalid_argument& e) {
    const std::string message = e.what();
    for (std::string_view m : mentions) {
      EXPECT_NE(message.find(m), std::string::npos) << "message \"" << message << "\" lacks \"" << m << "\"";
    }
  }
}

}  // namespace korvex::scene::test_support
