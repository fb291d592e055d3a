#include "platform/xdg.h"

namespace korvex::platform {

namespace fs = std::filesystem;

namespace {
fs::path korvexUnder(const fs::path& xdgValue, const fs::path& fallback) {
  if (xdgValue.is_absolute()) return xdgValue / "korvex";
  if (!fallback.empty()) return fallback / "korvex";
  return {};
}

// The base a system uses when the XDG variable is unset; empty when its own variable is unset too.
fs::path defaultBase(const FolderEnvironment& env, FolderRules rules, const char* underHome) {
  if (rules == FolderRules::windows) return env.localAppData;
  if (env.home.empty()) return {};
  return env.home / underHome;
}
}  // namespace

KorvexFolders chooseFolders(const FolderEnvironment& env, FolderRules rules) {
  return {korvexUnder(env.xdgState, defaultBase(env, rules, ".local/state")),
          korvexUnder(env.xdgData, defaultBase(env, rules, ".local/share"))};
}

fs::path stateDir() {
  return chooseFolders(readFolderEnvironment(), systemFolderRules()).state;
}
fs::path dataDir() {
  return chooseFolders(readFolderEnvironment(), systemFolderRules()).data;
}

}  // namespace korvex::platform
