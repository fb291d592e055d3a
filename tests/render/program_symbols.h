// Every symbol and emoji the program's texts carry: each must have a font wherever Korvex runs.
#pragma once

#include <string>
#include <vector>

namespace korvex::render::testing {

inline const std::vector<std::string> kProgramSymbols = {
    "\xE2\x9E\xA9",              // ➩
    "\xE2\x9F\xB0",              // ⟰
    "\xE2\x98\x98",              // ☘
    "\xE2\x99\x9B",              // ♛
    "\xE2\x9C\xAA",              // ✪
    "\xF0\x9F\x92\xB2",          // 💲
    "\xE2\x8C\x9B",              // ⌛
    "\xF0\x9F\x93\x9D",          // 📝
    "\xE2\x9D\xA4\xEF\xB8\x8F",  // ❤️
    "\xE2\x98\xA0",              // ☠
    "\xE2\x97\xAF",              // ◯
    "\xE2\x9C\x85",              // ✅
    "\xE2\x9D\x8C",              // ❌
    "\xE2\x96\xB2",              // ▲
    "\xE2\x96\xBC",              // ▼
    "\xE2\x9A\xA1",              // ⚡
    "\xE2\x8F\xB3",              // ⏳
    "\xE2\x82\xAC",              // €
};

}  // namespace korvex::render::testing
