/*
 * Works out what the dashboard tiles show from a page number and the engine's atoms, changing
 * neither. pageSlots gives the slot behind each tile, and the two material functions then take
 * that slot.
 */
#include "views/dashboard_model.h"

#include <vector>

namespace korvex::views {

std::array<int, kTilesPerPage> pageSlots(int page) {
  std::array<int, kTilesPerPage> slots{};
  for (int k = 0; k < kTilesPerPage; ++k) {
    // Page 2 gives slots 12 to 23. Page 0 would give -12 to -1, which the range test turns into
    // kEmptyTile.
    const int s = (page - 1) * kTilesPerPage + k;
    slots[static_cast<std::size_t>(k)] = (s >= 0 && s < cAtoms_all) ? s : kEmptyTile;
  }
  return slots;
}

std::string which_matAtom(const Engine& engine, int a) {
  static const std::vector<std::string> faces = {"matMod1", "matMod2", "matMod3", "matMod4", "matMod5",
                                                 "matMod6", "matMod7", "matMod8", "matMod9", "matMod10"};
  const int i = GetStringIndex(engine.Atoms[static_cast<std::size_t>(a)].mat, faces, 9);
  return i >= 0 ? "matMod" + std::to_string(i + 1) : "matModLock";
}

std::string tileFrameMaterial(const Engine& engine, int k, int a, const std::string& present) {
  const auto slot = static_cast<std::size_t>(a);
  // The selection is indexed by tile k but the atoms by slot a. The size test also guards the read
  // of ar_AtomsTMP[k] below.
  const bool on = k < static_cast<int>(engine.ar_AtomsTMP.size()) && engine.Atoms[slot].ready;
  if (!on) return "matModOFF";
  // Stays the answer when the tile is on but none of the three rules below applies.
  std::string frame = present;
  if (engine.ar_AtomsTMP[static_cast<std::size_t>(k)] > 0) frame = "matModON";
  if (!engine.Atom_DB[slot].bet_nums_ar.empty()) frame = "matAmn1";
  if (engine.Atom_DB[slot].sleepA > 0) frame = "matSleep";
  return frame;
}

}  // namespace korvex::views
