// The atoms dashboard as data: which slot each tile of a page shows, which face and frame
// material a tile wears. Pure functions; the window object applies them to the tiles.
#pragma once

#include <array>
#include <string>

#include "engine/engine.h"

namespace korvex::views {

inline constexpr int kTilesPerPage = 12;
inline constexpr int kEmptyTile = -1;   // the tile is hidden
inline constexpr int kSwitchTile = -2;  // the tile is one of the last page's switches

// Slots shown by the twelve tiles of `page` (from 1): slot indices, or kEmptyTile past the last slot.
std::array<int, kTilesPerPage> pageSlots(int page);

// Last index i in 0..high with list[i] == s, or -1.
template <typename List>
int GetStringIndex(const std::string& s, const List& list, int high) {
  int found = -1;
  for (int i = 0; i <= high && i < static_cast<int>(list.size()); ++i) {
    if (list[static_cast<std::size_t>(i)] == s) found = i;
  }
  return found;
}

// Face material of atom slot a: its picture, or the padlock for a slot without an atom.
std::string which_matAtom(const Engine& engine, int a);

// Frame material of tile k showing slot a, given the frame's present material: switched on (green),
// with bets (yellow mark), asleep (grey-green) or off (dark red); the last rule that applies wins.
std::string tileFrameMaterial(const Engine& engine, int k, int a, const std::string& present);

}  // namespace korvex::views
