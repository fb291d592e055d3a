// The scene layout of the main window: every named object, material, image list and declared pose
// of the program, built into a scene. Data only: handlers, timers and behaviour are wired by TForm1.
#pragma once

#include "scene/scene.h"

namespace korvex::app {

// Builds every object of the main window into `scene`, in its start state.
void buildLayout(scene::Scene& scene);

}  // namespace korvex::app
