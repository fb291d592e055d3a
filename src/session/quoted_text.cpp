#include "session/quoted_text.h"

namespace korvex::session {
namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when it is not one (a stray
// continuation byte, a sequence cut short, an over-long form, a surrogate or a value past U+10FFFF).
std::size_t utf8Length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  const bool overLong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  const bool c1Control = value >= 0x80 && value <= 0x9F;
  if (overLong || surrogate || value > 0x10FFFF || c1Control) return 0;
  return length;
}

void appendEscaped(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

std::string escaped(std::string_view s, bool quoting) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      if (quoting && (b == '"' || b == '\\')) out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (const std::size_t n = b >= 0x80 ? utf8Length(s, i) : 0; n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      appendEscaped(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string printableText(std::string_view bytes) {
  return escaped(bytes, false);
}

std::string quotedText(std::string_view bytes, std::size_t maxBytes) {
  if (bytes.size() <= maxBytes) return "\"" + escaped(bytes, true) + "\"";
  // Cut at a character's start (a UTF-8 character is at most four bytes long), so the cut itself
  // makes no byte look invalid.
  std::size_t cut = maxBytes;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0u) == 0x80u;
       ++back) {
    --cut;
  }
  return "\"" + escaped(bytes.substr(0, cut), true) + "\"...";
}

}  // namespace korvex::session
