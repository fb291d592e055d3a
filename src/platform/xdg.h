// Where the program keeps its files on the user's machine, after the XDG base directory rules:
// $XDG_STATE_HOME for session journals, $XDG_DATA_HOME for the statistics server's database. When
// a variable is unset the system's own place stands in: ~/.local/state and ~/.local/share on Linux,
// %LOCALAPPDATA% (for both) on Windows. Reads the environment only.
// The environment is read by xdg_env_posix.cpp or xdg_env_win32.cpp; the choice is in xdg.cpp.
#pragma once

#include <filesystem>
#include <string>

namespace korvex::platform {

// $XDG_STATE_HOME/korvex, or the system's default (see above) with korvex under it; empty when
// none of the variables is set (a relative XDG value is ignored, as the rules ask).
std::filesystem::path stateDir();
// $XDG_DATA_HOME/korvex, or the system's default with korvex under it; empty likewise.
std::filesystem::path dataDir();

// How texts name the default folders on this system, with `below` (a folder under korvex) when
// given, then ending in the separator: stateDirShown("sessions") is "~/.local/state/korvex/sessions/" on
// Linux, "%LOCALAPPDATA%\korvex\sessions\" on Windows.
std::string stateDirShown(const std::string& below = {});
std::string dataDirShown(const std::string& below = {});
// The variables whose absence leaves a folder unknown, for messages: "XDG_STATE_HOME nor HOME" on
// Linux, "XDG_STATE_HOME nor LOCALAPPDATA" on Windows.
std::string stateVariablesShown();
std::string dataVariablesShown();

// The variables the folders come from, as read (empty when unset).
struct FolderEnvironment {
  std::filesystem::path xdgState;
  std::filesystem::path xdgData;
  std::filesystem::path home;          // $HOME, used by the XDG defaults
  std::filesystem::path localAppData;  // %LOCALAPPDATA%, used on Windows
};

// Whose defaults apply when an XDG variable is unset.
enum class FolderRules { xdg, windows };

struct KorvexFolders {
  std::filesystem::path state;
  std::filesystem::path data;
};

// The choice stateDir() and dataDir() make, apart from the environment so both rule sets can be
// checked on any system.
KorvexFolders chooseFolders(const FolderEnvironment& env, FolderRules rules);

// This system's environment and rules (xdg_env_*.cpp).
FolderEnvironment readFolderEnvironment();
FolderRules systemFolderRules();

}  // namespace korvex::platform
