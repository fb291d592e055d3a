/*
 * Builds a session identifier by mapping twenty uniform draws onto digits and letters.
 */
#include "report/session_id.h"

namespace korvex::report {

std::string rnd_code(std::mt19937& rng) {
  std::uniform_int_distribution<int> draw(1, 61);
  std::string id;
  for (int i = 0; i < 20; ++i) {
    const int r = draw(rng);
    // A draw of 9 gives '9', 10 'A', 35 'Z', 36 'a' and 61 'z'.
    if (r <= 9) {
      id.push_back(static_cast<char>('0' + r));
    } else if (r <= 35) {
      id.push_back(static_cast<char>('A' + r - 10));
    } else {
      id.push_back(static_cast<char>('a' + r - 36));
    }
  }
  return id;
}

}  // namespace korvex::report
