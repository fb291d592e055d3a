// Where the journals and the database go: the XDG rules on Linux, %LOCALAPPDATA% on Windows. The
// choice is checked for both rule sets here; what this system reads is checked with its own
// variables set in the test process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/xdg.h"

namespace {

using korvex::platform::chooseFolders;
using korvex::platform::FolderEnvironment;
using korvex::platform::FolderRules;

// Folder choice is checked in two ways. The table test hands made-up environments to
// chooseFolders, which takes its variables as an argument, so both rule sets can run on one
// system. The last test changes the real variables of the process through ScopedVariable, because
// stateDir, dataDir and stateDirShown are given no environment. An empty expected path means that
// no folder is chosen.
struct FolderCase {
  const char* what;
  FolderRules rules;
  FolderEnvironment env;
  const char* state;
  const char* data;
};

TEST(KorvexFolders, XdgValuesFirstThenTheSystemsDefault) {
  // The inner braces hold the XDG state value, the XDG data value, HOME and LOCALAPPDATA, in that
  // order; {} gives no value.
  const FolderCase cases[] = {
      {"xdg: both variables set",
       FolderRules::xdg,
       {"/x/state", "/x/data", "/home/me", {}},
       "/x/state/korvex",
       "/x/data/korvex"},
      {"xdg: HOME's defaults",
       FolderRules::xdg,
       {{}, {}, "/home/me", {}},
       "/home/me/.local/state/korvex",
       "/home/me/.local/share/korvex"},
      {"xdg: a relative value is ignored",
       FolderRules::xdg,
       {"rel/state", "/x/data", "/home/me", {}},
       "/home/me/.local/state/korvex",
       "/x/data/korvex"},
      {"xdg: LOCALAPPDATA means nothing", FolderRules::xdg, {{}, {}, {}, "/appdata"}, "", ""},
      {"xdg: nothing set", FolderRules::xdg, {}, "", ""},
      {"windows: LOCALAPPDATA for both",
       FolderRules::windows,
       {{}, {}, "/home/me", "/appdata/Local"},
       "/appdata/Local/korvex",
       "/appdata/Local/korvex"},
      {"windows: an XDG value still wins",
       FolderRules::windows,
       {"/x/state", {}, {}, "/appdata/Local"},
       "/x/state/korvex",
       "/appdata/Local/korvex"},
      {"windows: HOME alone is not enough", FolderRules::windows, {{}, {}, "/home/me", {}}, "", ""},
  };
  for (const auto& c : cases) {
    // State and data are decided separately: "rel/state" falls back to HOME's default while
    // "/x/data" beside it is kept.
    const auto folders = chooseFolders(c.env, c.rules);
    EXPECT_EQ(folders.state, std::filesystem::path(c.state)) << c.what;
    EXPECT_EQ(folders.data, std::filesystem::path(c.data)) << c.what;
  }
}

// Sets a variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // The old value is copied before setenv runs, since the pointer from getenv may not outlive the
  // change. A null value unsets the variable. Only the pointer to the name is kept, so it must
  // outlive the object, as a literal does.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    // An empty optional means the variable did not exist, which differs from an empty value, so it
    // is removed again.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(KorvexFolders, ThisSystemReadsItsOwnVariables) {
  // Unset on purpose: a value from the developer's own session would otherwise win over HOME's
  // default.
  const ScopedVariable state("XDG_STATE_HOME", nullptr);
  const ScopedVariable data("XDG_DATA_HOME", "/x/data");
  const ScopedVariable home("HOME", "/home/me");
  EXPECT_EQ(korvex::platform::stateDir(), std::filesystem::path("/home/me/.local/state/korvex"));
  EXPECT_EQ(korvex::platform::dataDir(), std::filesystem::path("/x/data/korvex"));
  EXPECT_EQ(korvex::platform::stateDirShown("sessions"), "~/.local/state/korvex/sessions/");
}

}  // namespace
