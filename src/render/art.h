// The program's art: every texture material's picture and every bitmap of the image store (logo
// banners, prompt pictures, mascot), drawn with Cairo at their pixel sizes.
#pragma once

#include "scene/scene.h"

namespace korvex::render {

// Paints all art into the scene built by the layout: call once, before the window opens.
// The first call keeps a copy of what it painted so later scenes of the same process (tests and
// tools build many) only copy it.
// `keep` false paints without keeping the copy (a program that builds one scene only: the copy
// would cost its making and some 13 MB for nothing).
void paintArt(scene::Scene& scene, bool keep = true);

// The same art in two parts, for a program that shows its first frame as soon as it can: what the
// opening frame shows or hides behind what it shows (everything but the casinos' pictures), then
// the rest (the casinos' pictures for the clicker), which must be painted before any of it is
// shown. Neither keeps a copy.
void paintOpeningArt(scene::Scene& scene);
void paintRestOfArt(scene::Scene& scene);

// Frees the kept copy (some 13 MB); a later paintArt paints afresh. A program that builds one
// scene calls this once the scene is painted.
void forgetKeptArt();

}  // namespace korvex::render
