// UTF-8 text as the statistics server checks and stores it: well-formed sequences only (no overlong
// forms, no surrogates, nothing past U+10FFFF) and no NUL byte, which is all PostgreSQL's text holds.
#pragma once

#include <string>
#include <string_view>

namespace korvex::statd {

// Whether every byte of the text is part of a well-formed UTF-8 sequence other than NUL.
bool isUtf8Text(std::string_view s);
// The text with each byte that is not so replaced by U+FFFD.
std::string utf8TextOf(std::string_view s);

}  // namespace korvex::statd
