#pragma once
// FNV-1a, 32 bits: a small hash that is the same on every machine and build.
#include <cstdint>
#include <string_view>

namespace korvex {

constexpr std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (const char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

}  // namespace korvex
