// The window object's drawing with Cairo and Pango: the art of render/art.h and the views'
// pictures of views/bets_drawing.h and views/bankroll_drawing.h.
#pragma once

#include <memory>

#include "app/form_drawing.h"

namespace korvex::views {

std::shared_ptr<app::FormDrawing> makeCairoFormDrawing();

}  // namespace korvex::views
