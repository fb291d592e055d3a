// The status row: which spin each of the ten slots shows, in which colour material and width.
// Pure functions of the history; the window object puts the result on the 3D texts.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace korvex::session {

// "Scale.X" of the glyph of a number: two digits 1.0, the narrow "1" 0.3, other single digits 0.5.
float size2_num(int numberX);
// Colour material of a number: zero chartreuse, red numbers crimson, black numbers gold.
std::string which_matcolor(int numberX);

// The spin shown by slot k (1..10), or -1 for a blank slot. Once ten or more spins are recorded slot
// 1 shows the newest; with fewer the row fills from the right, slot 10 holding the first spin.
int statusSlotValue(const std::vector<int>& history, std::size_t n, int k);

}  // namespace korvex::session
