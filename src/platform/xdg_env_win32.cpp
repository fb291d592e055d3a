// The folders' environment on Windows: read as wide strings, so a user name outside the ANSI code
// page still makes a valid path; %LOCALAPPDATA% stands in for both XDG defaults.
#include <cstdlib>

#include "platform/xdg.h"

namespace korvex::platform {

namespace {
std::filesystem::path variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

std::string shown(const char* folder, const std::string& below) {
  return below.empty() ? std::string(folder) : std::string(folder) + "\\" + below + "\\";
}
}  // namespace

FolderEnvironment readFolderEnvironment() {
  return {variable(L"XDG_STATE_HOME"), variable(L"XDG_DATA_HOME"), {}, variable(L"LOCALAPPDATA")};
}

FolderRules systemFolderRules() {
  return FolderRules::windows;
}

std::string stateDirShown(const std::string& below) {
  return shown("%LOCALAPPDATA%\\korvex", below);
}
std::string dataDirShown(const std::string& below) {
  return shown("%LOCALAPPDATA%\\korvex", below);
}
std::string stateVariablesShown() {
  return "XDG_STATE_HOME nor LOCALAPPDATA";
}
std::string dataVariablesShown() {
  return "XDG_DATA_HOME nor LOCALAPPDATA";
}

}  // namespace korvex::platform
