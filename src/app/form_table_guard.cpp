// Looking before clicking: the casino table's picture taken when a calibration ends, and the look
// at the screen before a placement's first click, before each click after it, and before the
// closing spin click. A table in place is clicked; a table that moved (a browser window dragged, a
// page scrolled) is followed, every calibrated point moving with it; a table that is not there
// (covered, minimised, another page) gets no click at all, and the message line says why. When the
// screen cannot be read, the player is told once and nothing is placed, unless they chose to place
// without looking (--place-without-looking).
#include <string>

#include "app/tform1.h"
#include "clicker/table_guard.h"
#include "session/messages.h"

namespace korvex::app {

void TForm1::takeTableReference() {
  tableReference_ = {};
  if (!screen_) return;
  std::string why;
  tableReference_ = clicker::captureReference(*screen_, clicker::guardedPoints(ocr), resultBox, why);
  if (tableReference_.empty()) tell("the casino table's picture could not be taken: " + why);
}

bool TForm1::tableInPlace(std::string_view before) {
  if (placeWithoutLooking_) return true;
  if (!screen_ || tableReference_.empty()) {
    // Nothing to look with: placing would be clicking blind.
    if (!blindTold_) {
      blindTold_ = true;
      tell("the casino table cannot be checked before " + std::string(before) + " (" +
           (screen_ ? "no picture of it was taken" : screenWhyNot_) + "): nothing is placed");
    }
    refusePlacement(std::string(session::kTableCannotBeChecked));
    return false;
  }
  clicker::TableLook look = clicker::checkTable(*screen_, tableReference_);
  if (look.kind == clicker::TableLook::Kind::InPlace) return true;
  // A copy refused at the table's place is searched for too: the place may only have gone black
  // (the window moved off it onto a black desktop). Where the desktop hides every pixel, the
  // search's own copy is refused as well, and the screen is unreadable.
  if (look.kind == clicker::TableLook::Kind::NotFound || look.kind == clicker::TableLook::Kind::Unreadable) {
    look = clicker::findTable(*screen_, tableReference_);
  }
  switch (look.kind) {
    case clicker::TableLook::Kind::InPlace:
      return true;
    case clicker::TableLook::Kind::Moved:
      followTable(look.dx, look.dy);
      return true;
    case clicker::TableLook::Kind::Unreadable:
      refusePlacement(std::string(session::kTableCannotBeChecked));
      tell("the screen could not be read before " + std::string(before) + ": " + look.why + "; nothing placed");
      return false;
    case clicker::TableLook::Kind::NotFound:
    case clicker::TableLook::Kind::Ambiguous:
      break;
  }
  refusePlacement(std::string(session::kTableNotThere));
  tell(std::string(session::kTableNotThere) + " (before " + std::string(before) + ": " +
       clicker::kindName(look.kind) + ", " + std::to_string(look.score) + " of the table matched)");
  return false;
}

void TForm1::toggleLooking() {
  placeWithoutLooking_ = !placeWithoutLooking_;
  blindTold_ = false;
  placementRefused_.clear();
  const std::string_view said = placeWithoutLooking_ ? session::kLookingOff : session::kLookingOn;
  ShowMessageAds(std::string(said));
  tell(std::string(said));
}

void TForm1::refusePlacement(const std::string& why) {
  placementRefused_ = why;
  ShowMessageAds(why);
}

void TForm1::followTable(int dx, int dy) {
  ocr = clicker::shifted(ocr, dx, dy);
  if (resultBox) resultBox = clicker::shifted(*resultBox, dx, dy);
  tableReference_ = clicker::shifted(tableReference_, dx, dy);
  // The result box's watcher goes on: it compares pictures, and the box shows the same ones at
  // its new place.
  ShowMessageAds(session::tableFollowedMessage(dx, dy));
  tell(session::tableFollowedMessage(dx, dy));
}

}  // namespace korvex::app
