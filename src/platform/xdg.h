// Where the program keeps its files on the user's machine, after the XDG base directory rules:
// $XDG_STATE_HOME (default ~/.local/state) for session journals, $XDG_DATA_HOME (default
// ~/.local/share) for the statistics server's database. Reads the environment only.
#pragma once

#include <string>

namespace korvex::platform {

// $XDG_STATE_HOME/korvex, or $HOME/.local/state/korvex; empty when neither variable is set
// (a relative XDG value is ignored, as the rules ask).
std::string stateDir();
// $XDG_DATA_HOME/korvex, or $HOME/.local/share/korvex; empty when neither variable is set.
std::string dataDir();

}  // namespace korvex::platform
