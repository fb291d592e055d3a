// The command lines of korvex and korvex-replay: what each option means, the help and usage
// texts, and the parsing (pure: arguments in, options or an error out).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvex::app {

// The version every program of the project reports (the project's version in CMake).
const char* versionText();

struct KorvexOptions {
  bool help = false;
  bool version = false;
  bool measure = false;
  std::optional<std::string> server = std::nullopt;  // --server URL
  bool resume = false;                               // --resume [FILE]
  std::string resumeFile = {};                       // empty: the session written to last
  std::string spinsFile = {};                        // --spins FILE
  bool readResults = false;                          // --read-results: the reading switch on at start
  bool placeWithoutLooking = false;                  // --place-without-looking: click the table unchecked
  bool forgetGlyphs = false;                         // --forget-glyphs: remove the learned glyphs, exit
};

struct ReplayOptions {
  bool help = false;
  bool version = false;
  bool finalOnly = false;  // --final
  bool journal = false;    // --journal: record the inputs like korvex does
  bool resume = false;     // --resume [FILE]
  std::string resumeFile = {};
};

template <class Options>
struct Parsed {
  Options options;
  std::string error;  // empty when the arguments were accepted
  bool ok() const { return error.empty(); }
};

// `args` without the program's name. Refuses unknown options, missing values and options that
// exclude each other; the caller prints the usage and exits with status 2.
Parsed<KorvexOptions> parseKorvexCommandLine(const std::vector<std::string>& args);
Parsed<ReplayOptions> parseReplayCommandLine(const std::vector<std::string>& args);

std::string korvexUsage();
std::string korvexHelp();
std::string replayUsage();
std::string replayHelp();

}  // namespace korvex::app
