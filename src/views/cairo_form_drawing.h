// The window object's drawing with Cairo and Pango: the art of render/art.h and the views'
// pictures of views/bets_drawing.h and views/bankroll_drawing.h.
#pragma once

#include <memory>

#include "app/form_drawing.h"

namespace korvex::views {

// `keepArt`: keep a copy of the art for the next scene of the process to copy (tests and tools
// build many); a program that shows one scene passes false.
std::shared_ptr<app::FormDrawing> makeCairoFormDrawing(bool keepArt = true);

}  // namespace korvex::views
