// The folders' environment on Linux and other Unix systems: plain getenv, the XDG defaults.
#include <cstdlib>

#include "platform/xdg.h"

namespace korvex::platform {

namespace {
// Unset and set to "" both give an empty path, so callers cannot tell them apart.
std::filesystem::path variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

// The closing slash comes only with `below`; an empty one gives the bare folder.
std::string shown(const char* folder, const std::string& below) {
  return below.empty() ? std::string(folder) : std::string(folder) + "/" + below + "/";
}
}  // namespace

// Filled by position, and all four fields are paths, so a swapped pair would still compile.
// localAppData stays empty: only the windows rules read it.
FolderEnvironment readFolderEnvironment() {
  return {variable("XDG_STATE_HOME"), variable("XDG_DATA_HOME"), variable("HOME"), {}};
}

FolderRules systemFolderRules() {
  return FolderRules::xdg;
}

// Fixed text: it names the default even when XDG_STATE_HOME moves the folder stateDir() returns.
std::string stateDirShown(const std::string& below) {
  return shown("~/.local/state/korvex", below);
}
std::string dataDirShown(const std::string& below) {
  return shown("~/.local/share/korvex", below);
}
std::string stateVariablesShown() {
  return "XDG_STATE_HOME nor HOME";
}
std::string dataVariablesShown() {
  return "XDG_DATA_HOME nor HOME";
}

}  // namespace korvex::platform
