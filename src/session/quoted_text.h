// Input shown back in a message: what a user typed or a file held, made safe for a terminal. Bytes
// that are not printable text (control bytes, bytes that are not valid UTF-8) show as \xNN, so a
// binary file named by mistake cannot reach the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace korvex::session {

// The text with every control byte (below 0x20, 0x7F, and the C1 controls U+0080..U+009F) and every
// byte outside a valid UTF-8 sequence written as \xNN; printable ASCII and valid UTF-8 stay as they are.
std::string printableText(std::string_view bytes);

// The text in double quotes for a message: printableText, with '"' and '\' escaped by a backslash, and
// cut after `maxBytes` bytes of the input with "..." after the closing quote.
std::string quotedText(std::string_view bytes, std::size_t maxBytes = 60);

}  // namespace korvex::session
