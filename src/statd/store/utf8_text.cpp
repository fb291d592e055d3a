/*
 * Checks and repairs text by walking it one UTF-8 sequence at a time. Both public functions take
 * the same step: a helper measures the sequence at the current byte, and a length of 0 means
 * rejection in one and a replacement character in the other. NUL is turned into that same 0
 * beforehand, because the helper accepts it as ASCII.
 */
#include "utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace korvex::statd {

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no surrogates, nothing
// past U+10FFFF), 0 when there is none.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t more = 0;
  std::uint32_t cp = 0;
  // C0 and C1 could only start overlong forms, so two-byte leads begin at C2 and need no range
  // check below.
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1, cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2, cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3, cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + more >= s.size()) return 0;
  for (std::size_t k = 1; k <= more; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return more + 1;
}

}  // namespace

bool isUtf8Text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = s[i] == '\0' ? 0 : utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8TextOf(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = s[i] == '\0' ? 0 : utf8SequenceAt(s, i);
    // Only one byte is skipped, so a text ending in a cut-off E2 82 gives two U+FFFD, and a valid
    // character right after a bad byte survives.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace korvex::statd
