/*
 * Turns the argument lists of two programs into option structs or an error text, and builds the
 * usage and help texts that go with them. Each parser walks its list once with an index that
 * takeValue and takeResume move on by one when they use up a second argument. The first error ends
 * the walk: it is stored in the result, whose ok() is part of the loop condition. Nothing ties the
 * texts to the parsers, so an option that is added or renamed must be changed in its parser, its
 * usage line and its help.
 */
#include "app/command_line.h"

#include "platform/xdg.h"

namespace korvex::app {

const char* versionText() { return KORVEX_VERSION; }

namespace {
// `--name=value` or `--name value`; true when args[i] is the option, with `value` filled (and i
// moved past it) or `missing` set.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value,
               bool& missing) {
  const std::string& a = args[i];
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // With `=` in the prefix, `--serverX=1` does not pass for `--server`.
  if (a.rfind(name + "=", 0) == 0) {
    // Skips the name and the `=`: `--spins` has 7 characters, so in `--spins=a.txt` the value
    // starts at index 8. `--spins=` gives an empty value, which counts as missing.
    value = a.substr(name.size() + 1);
    missing = value.empty();
    return true;
  }
  if (a != name) return false;
  // The option is the last argument. It is still claimed with true, so that the caller reports the
  // missing value and not an unknown option.
  if (i + 1 >= args.size()) {
    missing = true;
    return true;
  }
  // Steps onto the value; the caller's own ++i then steps past it. The argument is taken as it
  // stands, a leading dash included, so after `--spins` even `--measure` is read as the file.
  value = args[++i];
  missing = value.empty();
  return true;
}

// --resume takes an optional FILE: `--resume=FILE`, or the next argument when it is not an option.
bool takeResume(const std::vector<std::string>& args, std::size_t& i, bool& resume, std::string& file) {
  const std::string& a = args[i];
  if (a.rfind("--resume=", 0) == 0) {
    resume = true;
    // 9 is the length of `--resume=`. An empty rest is no error here, unlike in takeValue: an
    // empty file stands for the session written to last.
    file = a.substr(9);
    return true;
  }
  if (a != "--resume") return false;
  resume = true;
  // A leading dash marks the next option, so in `--resume --measure` the second argument stays for
  // the next round; a file whose name starts with a dash needs the `=` form. An empty argument is
  // not taken either and is then refused by the parser as unexpected.
  if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') file = args[++i];
  return true;
}
}  // namespace

Parsed<KorvexOptions> parseKorvexCommandLine(const std::vector<std::string>& args) {
  Parsed<KorvexOptions> p;
  KorvexOptions& o = p.options;
  // The ok() test stops at the first error, so a later argument cannot overwrite its text.
  for (std::size_t i = 0; i < args.size() && p.ok(); ++i) {
    const std::string& a = args[i];
    // Fresh for each argument, so neither a value nor the missing flag carries over from an
    // earlier option.
    std::string value;
    bool missing = false;
    if (a == "--help" || a == "-h") {
      // Only a flag is set and the walk goes on, so `--help --bogus` still ends in an error.
      o.help = true;
    } else if (a == "--version" || a == "-V") {
      o.version = true;
    } else if (a == "--measure") {
      o.measure = true;
    } else if (a == "--read-results") {
      o.readResults = true;
    } else if (a == "--place-without-looking") {
      o.placeWithoutLooking = true;
    } else if (a == "--forget-glyphs") {
      o.forgetGlyphs = true;
    } else if (takeValue(args, i, "--server", value, missing)) {
      if (missing) p.error = "--server needs a URL";
      // Assigning makes the optional hold a value; without the option it stays nullopt, which lets
      // the caller tell "not named" from a given address. When the option is repeated, the last
      // one wins.
      o.server = value;
    } else if (takeValue(args, i, "--spins", value, missing)) {
      if (missing) p.error = "--spins needs a FILE";
      o.spinsFile = value;
    } else if (takeResume(args, i, o.resume, o.resumeFile)) {
    } else {
      // Reached when no option matched, with i still on this argument. Only the first character
      // decides the wording: `-x` is an unknown option, `12` an unexpected argument. A plain flag
      // written with a value, such as `--measure=1`, also ends here.
      p.error = a.rfind('-', 0) == 0 ? "unknown option " + a : "unexpected argument " + a;
    }
  }
  // Checked after the walk so that the order of the two options does not matter, and only without
  // an earlier error so that one is kept. An empty spinsFile can stand for "not given" because an
  // empty value was refused above.
  if (p.ok() && o.resume && !o.spinsFile.empty()) p.error = "--resume and --spins cannot be used together";
  return p;
}

Parsed<ReplayOptions> parseReplayCommandLine(const std::vector<std::string>& args) {
  Parsed<ReplayOptions> p;
  ReplayOptions& o = p.options;
  // The same walk as for korvex, but no option here requires a value, and --journal and --resume
  // may be combined, so no check follows the loop.
  for (std::size_t i = 0; i < args.size() && p.ok(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version" || a == "-V") {
      o.version = true;
    } else if (a == "--final") {
      o.finalOnly = true;
    } else if (a == "--journal") {
      o.journal = true;
    } else if (takeResume(args, i, o.resume, o.resumeFile)) {
    } else {
      p.error = a.rfind('-', 0) == 0 ? "unknown option " + a : "unexpected argument " + a;
    }
  }
  return p;
}

std::string korvexUsage() {
  return "usage: korvex [--server URL] [--resume [FILE] | --spins FILE] [--read-results] [--forget-glyphs]\n"
         "              [--place-without-looking] [--measure] [--help] [--version]\n";
}

std::string korvexHelp() {
  // Starts with the usage text so that the two cannot differ. The default folders are asked for
  // when the text is built, which splits the literal at those places; the std::string on the left
  // makes each + a string concatenation.
  return korvexUsage() +
         "\n"
         "Korvex advises a player of single-zero roulette. Enter every spin result; after each spin\n"
         "Korvex replays the history through its ten strategies, shows the advice (chips per number\n"
         "for the next spin), and can place it in a casino client with the mouse once calibrated.\n"
         "Every input is written as it happens to a session journal in\n"
         "$XDG_STATE_HOME/korvex/sessions/ (default " +
         platform::stateDirShown("sessions") +
         ").\n"
         "\n"
         "options:\n"
         "  --server URL     the statistics server's base address (http or https). Without it the\n"
         "                   environment variable KORVEX_SERVER, else http://127.0.0.1:8017.\n"
         "                   The views open once the server has answered. When no server is\n"
         "                   named and none answers at the built-in address, korvex starts the\n"
         "                   korvex-statd installed with it, which keeps running after korvex\n"
         "                   ends (its log: korvex-statd.log in the state folder).\n"
         "  --resume [FILE]  go on with a session: its journal FILE, or without FILE the session\n"
         "                   written to last. The journal is replayed before the window opens and\n"
         "                   the session keeps appending to it.\n"
         "  --spins FILE     start a session from a list of spin results written down elsewhere:\n"
         "                   numbers 0 to 36, one a line or separated by commas or blanks; \"#\"\n"
         "                   starts a comment.\n"
         "  --read-results   read each new result off the casino client's screen (the \"Read results\"\n"
         "                   switch on the atoms dashboard, on at start). Calibrating the clicker\n"
         "                   then also asks for the corners of the client's newest-result display.\n"
         "  --place-without-looking\n"
         "                   place the advice in the casino client without first looking that its\n"
         "                   table is where it was calibrated (the \"Look before clicking\" switch\n"
         "                   on the atoms dashboard, off at start). Korvex otherwise compares the screen\n"
         "                   with the table's picture taken at calibration before each click,\n"
         "                   follows a table that moved, and places nothing when it is not there or\n"
         "                   the screen cannot be read (a Wayland session, say).\n"
         "  --forget-glyphs  remove the pictures of numbers learned for reading results, kept in\n"
         "                   $XDG_DATA_HOME/korvex/glyphs/ (default " +
         platform::dataDirShown("glyphs") +
         "), and exit.\n"
         "  --measure        print start-up and frame figures on standard output when the window\n"
         "                   closes.\n"
         "  -h, --help       show this help and exit.\n"
         "  -V, --version    show the version and exit.\n"
         "\n"
         "A journal is a korvex-replay script: `korvex-replay < JOURNAL` shows the advice of every\n"
         "input again.\n";
}

std::string replayUsage() { return "usage: korvex-replay [--final] [--journal] [--resume [FILE]] [--help] [--version] < script\n"; }

std::string replayHelp() {
  // The commands listed below are read from standard input, not from the arguments:
  // parseReplayCommandLine refuses `spin` as an unexpected argument.
  return replayUsage() +
         "\n"
         "Runs Korvex without a window or network. Each line of standard input is one user action;\n"
         "after each, the state (view, history, switches, message, advice and the records of the\n"
         "overall bet and of the ten strategies) is printed as one JSON line. Blank lines and lines\n"
         "starting with \"#\" are skipped; a malformed command prints {\"cmd\", \"error\"} and changes\n"
         "nothing.\n"
         "\n"
         "commands:\n"
         "  spin N           enter the spin result N (0 to 36)\n"
         "  undo             take the last spin back\n"
         "  new              start a new game\n"
         "  tile K           click dashboard tile K (1 to 12) on the first page (a strategy's switch)\n"
         "  expert           switch the Expert review on or off\n"
         "  debug            switch the debug panel on or off\n"
         "  angry            switch the aggressive mode on or off\n"
         "  stopwin 2|4|10   choose the stop-win level\n"
         "  view spins|bets|bankroll|atoms   open a view\n"
         "\n"
         "options:\n"
         "  --final          print only the state after the last command\n"
         "  --journal        write the session's journal as korvex does, in\n"
         "                   $XDG_STATE_HOME/korvex/sessions/ (default " +
         platform::stateDirShown("sessions") +
         ")\n"
         "  --resume [FILE]  start from a session journal (without FILE: the one written to last),\n"
         "                   print its state, then go on with standard input; with --journal the\n"
         "                   inputs are appended to that journal\n"
         "  -h, --help       show this help and exit\n"
         "  -V, --version    show the version and exit\n";
}

}  // namespace korvex::app
