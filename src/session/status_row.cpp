#include "session/status_row.h"

#include <algorithm>

#include "engine/tables.h"

namespace korvex::session {

float size2_num(int numberX) {
  if (numberX > 9) return 1.0f;
  if (numberX == 1) return 0.3f;
  return 0.5f;
}

std::string which_matcolor(int numberX) {
  if (numberX == 0) return "matZerro";
  if (std::find(num_red.begin(), num_red.end(), numberX) != num_red.end()) return "matRed";
  return "matBlack";
}

int statusSlotValue(const std::vector<int>& history, std::size_t n, int k) {
  const std::size_t s = n > 10 ? n - 10 : 0;
  const std::size_t p = s + 10 - static_cast<std::size_t>(k);
  // The row was planned for n spins; a nested undo may have shortened the history meanwhile.
  if (p < n && p < history.size()) return history[p];
  return -1;
}

}  // namespace korvex::session
