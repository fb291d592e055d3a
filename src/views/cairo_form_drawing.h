// The window object's drawing with Cairo and Pango: the art of render/art.h and the views'
// pictures of views/bets_drawing.h and views/bankroll_drawing.h.
#pragma once

#include <memory>

#include "views/form_drawing.h"

namespace korvex::views {

// How the art is painted. `Kept`: all of it when the window object is built, keeping a copy for the
// next scene of the process to copy (tests and tools build many). `OpeningFirst`: what the first
// frame shows when the window object is built and the rest when the window is created, with no
// copy (the program, which shows one scene and wants its first frame soon).
enum class ArtPainting { Kept, OpeningFirst };

std::shared_ptr<FormDrawing> makeCairoFormDrawing(ArtPainting painting = ArtPainting::Kept);

}  // namespace korvex::views
