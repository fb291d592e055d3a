// The atoms dashboard: pages of twelve tiles, atom switches; on the last page the switches
// "Look before clicking", "Read results", Expert and debug.
#include <string>

#include "app/layout.h"
#include "app/tform1.h"
#include "views/dashboard_model.h"

namespace korvex::app {

namespace {
// k counts tiles from 0 while the scene names count from 1: k = 0 is plnMod1 with the face
// plnMod1title, k = 11 is plnMod12.
std::string frameName(int k) { return "plnMod" + std::to_string(k + 1); }
std::string faceName(int k) { return frameName(k) + "title"; }
}  // namespace

// Lays out the current page: arrows, the slot behind each tile, then the tiles themselves. Call it
// after any change to the page or to a switch, since the materials are chosen here.
void TForm1::mkAtomsTablePage() {
  if (Atoms_page == 1) obj("btnLeft").visible = false;
  if (Atoms_page == max_page) obj("btnRight").visible = false;
  if (Atoms_page < max_page) showDiscButton("btnRight");
  if (Atoms_page > 1) showDiscButton("btnLeft");
  // Must come before the last page's block, which overwrites entries 8 to 11 with the switch
  // marker; the other way round the switches would be lost.
  Atoms_Dash = views::pageSlots(Atoms_page);
  if (Atoms_page == max_page) {
    obj("plnMod12").material = debugmode ? "matModON" : "matModOFF";
    obj("plnMod12title").material = debugmode ? "matBugsOn" : "matBugsOff";
    obj("plnMod12").visible = true;
    Atoms_Dash[11] = views::kSwitchTile;
    obj("plnMod11").material = engine.fl_Expert ? "matModON" : "matModOFF";
    obj("plnMod11title").material = engine.fl_Expert ? "matExpOn" : "matExpOff";
    obj("plnMod11").visible = true;
    Atoms_Dash[10] = views::kSwitchTile;
    obj("plnMod10").material = readResults ? "matModON" : "matModOFF";
    obj("plnMod10title").material = readResults ? "matReadOn" : "matReadOff";
    obj("plnMod10").visible = true;
    Atoms_Dash[9] = views::kSwitchTile;
    // The flag is the reverse of the switch: placing without looking shows the tile as off.
    obj("plnMod9").material = placeWithoutLooking_ ? "matModOFF" : "matModON";
    obj("plnMod9title").material = placeWithoutLooking_ ? "matLookOff" : "matLookOn";
    obj("plnMod9").visible = true;
    Atoms_Dash[8] = views::kSwitchTile;
  }
  engine.Init_AtomsTMP();
  for (int k = 0; k < views::kTilesPerPage; ++k) AtomsModRun(k);
}

void TForm1::AtomsModRun(int k) {
  const int a = Atoms_Dash[static_cast<std::size_t>(k)];
  scene::SceneObject& frame = obj(frameName(k));
  if (a == views::kEmptyTile) {
    frame.visible = false;
    return;
  }
  // mkAtomsTablePage has already set this tile's materials and visibility, and kSwitchTile is no
  // index into the atoms.
  if (a == views::kSwitchTile) return;
  frame.material = views::tileFrameMaterial(engine, k, a, frame.material);
  obj(faceName(k)).material = views::which_matAtom(engine, a);
  // Needed because an earlier page may have hidden this frame as empty.
  frame.visible = true;
}

void TForm1::btnRightClick() {
  scaleDisc("btnRight", kDiscPulseScale);
  scaleDisc("btnRight", kDiscRestScale);
  // The bound keeps the page in range even if the button is clicked on the last page; the page is
  // then just drawn again.
  if (Atoms_page < max_page) ++Atoms_page;
  mkAtomsTablePage();
}

void TForm1::btnLeftClick() {
  scaleDisc("btnLeft", kDiscPulseScale);
  scaleDisc("btnLeft", kDiscRestScale);
  if (Atoms_page > 1) --Atoms_page;
  mkAtomsTablePage();
}

// n counts tiles from 1, so its slot is Atoms_Dash[n - 1]. The last page gives tiles 9 to 12 a
// different meaning, so the page is tested along with the number.
void TForm1::plnModTitleClick(int n) {
  // The "Read results" switch: how results come in, not a betting input, so not journaled.
  if (n == 10 && Atoms_page == max_page) {
    toggleReadResults();
    mkAtomsTablePage();
    return;
  }
  // "Look before clicking": how the clicker places, not a betting input either.
  if (n == 9 && Atoms_page == max_page) {
    toggleLooking();
    mkAtomsTablePage();
    return;
  }
  noteTile(n);
  const int a = Atoms_Dash[static_cast<std::size_t>(n - 1)];
  const bool lastPage = Atoms_page == max_page;
  const auto isAtom = [this](int slot) {
    // The range is tested first, so a marker outside it never indexes the atoms. An atom named
    // "Lock" cannot be switched.
    return slot >= 0 && slot < cAtoms_all && engine.Atoms[static_cast<std::size_t>(slot)].name != "Lock";
  };

  if (n <= 10) {
    if (isAtom(a)) {
      tAtoms& atom = engine.Atoms[static_cast<std::size_t>(a)];
      tAtom_DB& record = engine.Atom_DB[static_cast<std::size_t>(n - 1)];
      auto& flag = engine.ar_AtomsTMP.at(static_cast<std::size_t>(n - 1));
      if (atom.ready) {
        atom.ready = false;
        flag = 0;
        record.always_run = false;
      } else {
        atom.ready = true;
        flag = 1;
        // Tiles 2 to 4 are records 1 to 3, the same three that switching Expert on sets below.
        if (n >= 2 && n <= 4) record.always_run = true;
      }
    }
    engine.fl_Enter_num = true;
    // Switching a strategy by hand ends the Expert review.
    engine.fl_Expert = false;
  } else if (n == 11 && lastPage) {
    if (engine.fl_Expert) {
      engine.fl_Expert = false;
    } else {
      // Switching Expert on forces these three strategies to run; switching it off leaves them as
      // they are.
      for (std::size_t i = 1; i <= 3; ++i) {
        engine.Atom_DB[i].always_run = true;
        engine.Atoms[i].ready = true;
      }
      engine.fl_Expert = true;
    }
    engine.fl_Enter_num = true;
  } else if (n == 12 && lastPage) {
    debugmode = !debugmode;
    // These objects and the debug pair below are shown in turn, never together after this click.
    for (const char* o : {"txtModuler", "imgBot", "txtLogo", "txtLogo2", "txtLogoE", "KXP_logo"}) {
      obj(o).visible = !debugmode;
    }
    obj("txtDebug").visible = debugmode;
    obj("plnDebug").visible = debugmode;
  } else {
    // Only tiles 11 and 12 of pages before the last get here; they flip the atom alone and leave
    // Expert untouched.
    const int slot = Atoms_Dash[static_cast<std::size_t>(n - 1)];
    if (isAtom(slot)) engine.Atoms[static_cast<std::size_t>(slot)].ready ^= true;
  }
  mkAtomsTablePage();
}

}  // namespace korvex::app
