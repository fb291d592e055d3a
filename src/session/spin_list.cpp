/*
 * Turns text into spin numbers in one pass: each line loses its comment, is split at separators,
 * and every word is checked before it is stored. The first bad word ends the parse and discards
 * the numbers read so far.
 */
#include "session/spin_list.h"

#include "session/quoted_text.h"

namespace korvex::session {

SpinList parseSpinList(std::string_view text) {
  SpinList out;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at <= text.size() && out.error.empty()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    ++lineNumber;
    std::string_view line = text.substr(at, end - at);
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ',' || line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && line[j] != ',' && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      const std::string_view word = line.substr(i, j - i);
      // At most two digits: a longer word is refused before its value could overflow.
      int value = 0;
      // Leading zeros pass, so "07" gives 7 and "00" gives 0; "37" fails the range check below,
      // "-1" the digit check and "007" the length check.
      bool ok = !word.empty() && word.size() <= 2;
      for (std::size_t k = 0; ok && k < word.size(); ++k) {
        ok = word[k] >= '0' && word[k] <= '9';
        value = value * 10 + (word[k] - '0');
      }
      if (!ok || value > 36) {
        out.error = "line " + std::to_string(lineNumber) + ": " + quotedText(word) +
                    " is not a spin result (a number from 0 to 36)";
        out.errorLine = lineNumber;
        out.spins.clear();
        break;
      }
      out.spins.push_back(value);
      i = j;
    }
    // Without a final newline, `end` is the text's size, so this steps past it and ends the loop.
    at = end + 1;
  }
  return out;
}

}  // namespace korvex::session
