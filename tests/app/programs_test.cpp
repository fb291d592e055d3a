// The three programs' command lines as a user meets them (--help, --version, refused options),
// korvex-statd's database and log lines, and a session killed mid-way and resumed from its journal.
// Every program runs with its XDG folders and HOME in a temporary folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/command_line.h"

namespace korvex::app {
namespace {

namespace fs = std::filesystem;

// Each test file can have its own TempDir, because the unnamed namespace keeps the two types
// apart.
struct TempDir {
  fs::path path;
  TempDir() {
    // The X characters are replaced by mkdtemp in this buffer, which gives each test a folder of
    // its own.
    std::string pattern = (fs::temp_directory_path() / "korvex-programs-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Variables set for a program beyond its folders (which point into the test's own folder).
using Environment = std::vector<std::pair<std::string, std::string>>;

// SDL's dummy video driver: korvex takes it for a display and goes on with its session, and then
// cannot open its window on it (the driver has no OpenGL), so it ends without showing anything.
const Environment kDummyDisplay = {{"SDL_VIDEODRIVER", "dummy"}};

// A program with pipes on its standard input, output and error; killed on destruction. Without
// `env` naming one, it has no display.
struct Process {
  pid_t pid = -1;
  // -1 marks an end that is not open; the destructor closes just the others.
  int in = -1, out = -1, err = -1;
  // Empty until wait() has collected the program. It tells the destructor that the pid is spent
  // and must not be signalled, since the system may give the number to another process.
  std::optional<int> status;

  // Makes three pipes and forks. The child puts its ends on descriptors 0, 1 and 2, sets its
  // environment and becomes the program; the parent keeps the opposite ends for the test.
  Process(const std::string& binary, const std::vector<std::string>& args, const fs::path& home,
          const Environment& env = {}) {
    int pin[2], pout[2], perr[2];
    if (pipe(pin) != 0 || pipe(pout) != 0 || pipe(perr) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(pin[0], 0);
      dup2(pout[1], 1);
      dup2(perr[1], 2);
      // The originals are closed after being copied. A child that kept pin[1] would hold its own
      // input open and would not see it end when the test closes its side.
      for (int fd : {pin[0], pin[1], pout[0], pout[1], perr[0], perr[1]}) close(fd);
      // Set in the child after the fork, so the test's own environment stays as it was.
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
      setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      // The display variables are cleared before env is applied, so a value given there, such as
      // the dummy driver, wins over whatever the test run inherited.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      // execv needs a null pointer to mark the end of the arguments.
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      // Reached when execv fails. _exit leaves without running the exit handlers and flushing the
      // buffers copied from the test program. 127 is the status a shell gives for a command it
      // cannot find.
      _exit(127);
    }
    // The parent lets go of the child's ends. If it kept the write ends of output and error,
    // reading them to the end would wait forever, since a pipe ends when its last writer is
    // closed.
    close(pin[0]);
    close(pout[1]);
    close(perr[1]);
    in = pin[1];
    out = pout[0];
    err = perr[0];
  }
  ~Process() {
    if (pid > 0 && !status) {
      kill(pid, SIGKILL);
      // Collects the killed program, which would otherwise remain as a zombie until the test
      // program ends.
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {in, out, err}) {
      if (fd >= 0) close(fd);
    }
  }
  // Expects the pipe to take the text in one call; a short write fails the test.
  void write(const std::string& text) const { ASSERT_EQ(::write(in, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // Ends the program's standard input. Setting the descriptor to -1 keeps the destructor from
  // closing it a second time.
  void closeInput() {
    close(in);
    in = -1;
  }
  // Reads one byte at a time so that nothing beyond the newline is consumed and the next call
  // starts at the next line. It waits until a line arrives; at the end of the stream it returns
  // what it has, so an empty line and the end look alike.
  static std::string readLineFrom(int fd) {
    std::string line;
    char ch = 0;
    while (::read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
  }
  // Returns once every writer has closed the pipe, which normally means the program has ended.
  static std::string readAllFrom(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
  std::string outLine() const { return readLineFrom(out); }
  // Gives the exit status, or -1 for a program that ended by a signal, as after SIGKILL.
  int wait() {
    int s = 0;
    waitpid(pid, &s, 0);
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return *status;
  }
};

struct Ran {
  int status;
  std::string out, err;
};

// Runs a program to its end. The input is closed first, so a program reading commands sees them
// end, and the output is read before waiting, because a program blocked on a full pipe would not
// exit.
Ran run(const std::string& binary, const std::vector<std::string>& args, const fs::path& home,
        const std::string& input = "", const Environment& env = {}) {
  Process p(binary, args, home, env);
  if (!input.empty()) p.write(input);
  p.closeInput();
  Ran r;
  r.out = Process::readAllFrom(p.out);
  r.err = Process::readAllFrom(p.err);
  r.status = p.wait();
  return r;
}

// The name is the one the program must use for itself in its usage and version lines.
const std::vector<std::pair<std::string, std::string>> kPrograms = {
    {"korvex", KORVEX_BIN}, {"korvex-replay", KORVEX_REPLAY_BIN}, {"korvex-statd", KORVEX_STATD_BIN}};

TEST(Programs, HelpDescribesEveryOptionAndVersionNamesTheVersion) {
  TempDir home;
  const std::map<std::string, std::vector<std::string>> options = {
      {"korvex", {"--server URL", "--resume [FILE]", "--spins FILE", "--measure", "--help", "--version",
                  "KORVEX_SERVER", "sessions"}},
      {"korvex-replay", {"--final", "--journal", "--resume [FILE]", "--help", "--version", "spin N", "stopwin"}},
      {"korvex-statd", {"--port N", "--bind ADDRESS", "--db FILE", "--current-version TEXT", "--help",
                        "--version", "XDG_DATA_HOME"}},
  };
  for (const auto& [name, binary] : kPrograms) {
    const Ran help = run(binary, {"--help"}, home.path);
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << name << ": " << help.out;
    // at() throws for a program without an entry, so one added to kPrograms needs its list of
    // options here too.
    for (const auto& o : options.at(name)) EXPECT_NE(help.out.find(o), std::string::npos) << name << " " << o;
    EXPECT_GT(std::count(help.out.begin(), help.out.end(), '\n'), 12) << name << ": a real description";

    const Ran version = run(binary, {"--version"}, home.path);
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.out, name + " " + versionText() + "\n");
  }
}

TEST(Programs, UnknownOptionsAreRefusedWithTheUsageAndStatusTwo) {
  TempDir home;
  for (const auto& [name, binary] : kPrograms) {
    // Only the first list names its type; that settles the element type, and the plain braces
    // after it are converted to it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"}, {"-x"}, {"stray"}}) {
      const Ran r = run(binary, args, home.path);
      EXPECT_EQ(r.status, 2) << name << " " << args[0];
      EXPECT_NE(r.err.find(args[0]), std::string::npos) << name << ": " << r.err;
      EXPECT_NE(r.err.find("usage: " + name), std::string::npos) << name << ": " << r.err;
      // The complaint and the usage go to standard error, so output that is piped on stays empty.
      EXPECT_EQ(r.out, "") << name;
    }
  }
  EXPECT_TRUE(fs::is_empty(home.path)) << "a refused command line leaves no file";
}

TEST(KorvexCommandLine, ParsesEveryOption) {
  struct Case {
    std::vector<std::string> args;
    KorvexOptions expected;
  };
  // The file after --resume is optional: "a.journal" is taken as the file, while "--measure"
  // begins with a dash and is read as the next option. Both "--server URL" and "--server=URL" are
  // accepted.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--server", "http://h:1"}, {.server = "http://h:1"}},
      {{"--server=http://h:1", "--measure"}, {.measure = true, .server = "http://h:1"}},
      {{"--resume"}, {.resume = true}},
      {{"--resume", "a.journal"}, {.resume = true, .resumeFile = "a.journal"}},
      {{"--resume", "--measure"}, {.measure = true, .resume = true}},
      {{"--resume=a.journal"}, {.resume = true, .resumeFile = "a.journal"}},
      {{"--spins", "list.txt"}, {.spinsFile = "list.txt"}},
      {{"-h"}, {.help = true}},
      {{"-V"}, {.version = true}},
      {{"--read-results"}, {.readResults = true}},
      {{"--forget-glyphs"}, {.forgetGlyphs = true}},
  };
  // Fields are compared one by one, so a new option needs its own line here or a wrong value in it
  // goes unnoticed.
  for (const auto& c : cases) {
    const auto p = parseKorvexCommandLine(c.args);
    ASSERT_TRUE(p.ok()) << p.error;
    const KorvexOptions& o = p.options;
    EXPECT_EQ(o.help, c.expected.help);
    EXPECT_EQ(o.version, c.expected.version);
    EXPECT_EQ(o.measure, c.expected.measure);
    EXPECT_EQ(o.server, c.expected.server);
    EXPECT_EQ(o.resume, c.expected.resume);
    EXPECT_EQ(o.resumeFile, c.expected.resumeFile);
    EXPECT_EQ(o.spinsFile, c.expected.spinsFile);
    EXPECT_EQ(o.readResults, c.expected.readResults);
    EXPECT_EQ(o.forgetGlyphs, c.expected.forgetGlyphs);
  }
}

// --forget-glyphs removes the learned pictures of numbers (and only them) from the user's data
// folder, says how many, and needs no display.
TEST(Programs, KorvexForgetsTheLearnedGlyphs) {
  TempDir home;
  // Matches the XDG_DATA_HOME that Process sets, which points to "data" below the test's home.
  const fs::path glyphs = home.path / "data" / "korvex" / "glyphs";
  fs::create_directories(glyphs);
  std::ofstream(glyphs / "p1-80x54.glyphs") << "x";
  std::ofstream(glyphs / "p3-120x60.glyphs") << "x";
  std::ofstream(glyphs / "notes.txt") << "the player's own file";
  const Ran r = run(KORVEX_BIN, {"--forget-glyphs"}, home.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("removed 2 files of learned glyphs"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(glyphs / "p1-80x54.glyphs"));
  EXPECT_FALSE(fs::exists(glyphs / "p3-120x60.glyphs"));
  EXPECT_TRUE(fs::exists(glyphs / "notes.txt"));
  // Having nothing left to remove is not an error: the second run reports 0 files and still ends
  // with status 0.
  const Ran again = run(KORVEX_BIN, {"--forget-glyphs"}, home.path);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("removed 0 files"), std::string::npos) << again.out;
}

TEST(KorvexCommandLine, RefusesWhatItCannotDo) {
  // An empty value, as in "--spins=", is refused with the same words as a missing one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--server"}, "--server needs a URL"},
      {{"--spins"}, "--spins needs a FILE"},
      {{"--spins="}, "--spins needs a FILE"},
      {{"--resume", "--spins", "l.txt"}, "--resume and --spins cannot be used together"},
      {{"--fullscreen"}, "unknown option --fullscreen"},
      {{"list.txt"}, "unexpected argument list.txt"},
  };
  for (const auto& [args, error] : cases) EXPECT_EQ(parseKorvexCommandLine(args).error, error) << args[0];
  EXPECT_EQ(parseReplayCommandLine({"--final", "--loop"}).error, "unknown option --loop");
  const auto replay = parseReplayCommandLine({"--journal", "--resume", "s.journal", "--final"});
  ASSERT_TRUE(replay.ok());
  EXPECT_TRUE(replay.options.journal && replay.options.resume && replay.options.finalOnly);
  EXPECT_EQ(replay.options.resumeFile, "s.journal");
}

TEST(Programs, KorvexSaysWhyASessionCannotBePickedUpAndChangesNothing) {
  TempDir home;
  const fs::path bad = home.path / "bad.journal";
  const std::string text = "# head\nspin 17\nspin 99\n";
  std::ofstream(bad) << text;
  const fs::path list = home.path / "list.txt";
  std::ofstream(list) << "17 5\nseven\n";
  const fs::path binary = home.path / "program.bin";
  const char bytes[] =
      "\x7f"
      "ELF\x02\x01\x01\x1b[2J\xff\n\0\0\0";
  // The text holds zero bytes, so its length is passed along; sizeof counts the literal's closing
  // zero, which is taken off. The messages quote the bytes up to the newline, which is the file's
  // first line.
  std::ofstream(binary, std::ios::binary) << std::string(bytes, sizeof bytes - 1);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--resume"},
       "korvex: there is no session to resume in " + (home.path / "state/korvex/sessions").string()},
      {{"--resume", bad.string()},
       "korvex: " + bad.string() + ":3: spin needs a number from 0 to 36 (\"spin 99\"); nothing was changed"},
      {{"--spins", list.string()},
       "korvex: " + list.string() +
           ": line 2: \"seven\" is not a spin result (a number from 0 to 36); no "
           "session was started"},
      {{"--spins", (home.path / "none.txt").string()},
       "korvex: cannot open " + (home.path / "none.txt").string() + ": No such file or directory"},
      {{"--resume", (home.path / "none.journal").string()},
       "korvex: cannot open " + (home.path / "none.journal").string() + ": No such file or directory"},
      {{"--spins", home.path.string()}, "korvex: cannot open " + home.path.string() + ": it is a folder"},
      // A binary file named by mistake: its bytes are shown escaped, never sent to the terminal raw.
      {{"--spins", binary.string()},
       "korvex: " + binary.string() +
           ": line 1: \"\\x7FELF\\x02\\x01\\x01\\x1B[2J\\xFF\" is not a spin result "
           "(a number from 0 to 36); no session was started"},
      {{"--resume", binary.string()},
       "korvex: " + binary.string() +
           ":1: unknown command: \\x7FELF\\x02\\x01\\x01\\x1B[2J\\xFF "
           "(\"\\x7FELF\\x02\\x01\\x01\\x1B[2J\\xFF\"); nothing was changed"},
  };
  for (const auto& c : cases) {
    // The dummy display gets the program past its check for a display and on to the files, which
    // is where these errors arise.
    const Ran r = run(KORVEX_BIN, c.args, home.path, "", kDummyDisplay);
    EXPECT_EQ(r.status, 1) << c.args[0];
    // The whole of standard error is compared, so nothing may be said beyond this one line.
    EXPECT_EQ(r.err, c.message + "\n");
  }
  std::ifstream in(bad);
  // The refused journal still has its exact text, so the failed resume neither appended to it nor
  // trimmed it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_FALSE(fs::exists(home.path / "state")) << "no journal was started";
}

// A long list of spins and a long journal, each `lines` lines long.
struct LongSession {
  fs::path spins, journal;
  std::size_t spinCount = 0;
  // Both streams are local, so the files are written out and closed when the constructor returns.
  LongSession(const fs::path& dir, std::size_t lines)
      : spins(dir / "long.txt"), journal(dir / "long.journal") {
    std::ofstream list(spins);
    std::ofstream commands(journal);
    for (std::size_t k = 0; k < lines; ++k) {
      // Three spins to a line, so the number of spins is three times the number of lines: 250
      // lines give 750. The remainder by 37 keeps them valid: k = 12 and j = 1 give 37, written as
      // 0.
      for (int j = 0; j < 3; ++j, ++spinCount) list << (k * 3 + j) % 37 << (j < 2 ? ", " : "\n");
      commands << "spin " << k % 37 << "\n";
    }
  }
};

TEST(Programs, KorvexWithoutADisplaySaysSoBeforeReplayingASession) {
  TempDir home;
  const LongSession session(home.path, 300);
  const fs::path bad = home.path / "bad.txt";
  std::ofstream(bad) << "17 99\n";
  // The bad file, the bare --resume with no session to find and the run without options must all
  // give the same answer as the good files, which shows that the files have not been looked at
  // yet.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--spins", session.spins.string()},
                                               {"--resume", session.journal.string()},
                                               {"--spins", bad.string()},
                                               {"--resume"},
                                               {}}) {
    const Ran r = run(KORVEX_BIN, args, home.path);
    const std::string said = args.empty() ? "no options" : args[0];
    EXPECT_EQ(r.status, 1) << said;
    // The display is the first thing asked: no replay, no word on the files.
    EXPECT_EQ(
        r.err.rfind(
            "korvex: cannot open the window: no display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", 0),
        0u)
        << said << ": " << r.err;
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << said;
    // Looks for parts of words, so "resum" catches "resume" as well as "resuming".
    for (const char* word : {"replay", "resum", "line", "spin"}) {
      EXPECT_EQ(r.err.find(word), std::string::npos) << said << ": " << word << " in " << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(home.path / "state")) << "no journal was started";
}

TEST(Programs, KorvexSaysOnceHowManyLinesOfAFileItReplayed) {
  TempDir home;
  const LongSession session(home.path, 250);
  struct Case {
    std::vector<std::string> args;
    std::string replayed;
  };
  const std::vector<Case> cases = {
      {{"--spins", session.spins.string()},
       "korvex: replayed 250 lines (" + std::to_string(session.spinCount) + " spins) of " +
           session.spins.string()},
      {{"--resume", session.journal.string()}, "korvex: replayed 250 lines of " + session.journal.string()},
  };
  for (const auto& c : cases) {
    const Ran r = run(KORVEX_BIN, c.args, home.path, "", kDummyDisplay);
    // The replay itself succeeds; the status is 1 because the window cannot be opened afterwards.
    EXPECT_EQ(r.status, 1) << "the dummy display takes no window";
    std::istringstream lines(r.err);
    std::size_t said = 0;
    for (std::string line; std::getline(lines, line);) {
      // Other lines, such as the one about the window, are passed over. The count then makes sure
      // that the report came once and not also as a progress line.
      if (line.find("replayed") != std::string::npos) {
        EXPECT_EQ(line, c.replayed);
        ++said;
      }
    }
    EXPECT_EQ(said, 1u) << r.err;
  }
}

TEST(Programs, StatdKeepsItsDatabaseInTheUsersDataFolderAndStampsItsLog) {
  TempDir home;
  // Port 0 lets the system pick a free one, so test runs do not collide. The real number is read
  // from the log line.
  Process statd(KORVEX_STATD_BIN, {"--port", "0"}, home.path);
  // Waits until the program has logged that it is listening, so the checks and the signal that
  // follow do not come too early.
  const std::string first = Process::readLineFrom(statd.err);
  const std::string db = (home.path / "data/korvex/korvex-stat.db").string();
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ korvex-statd: listening on http://127\.0\.0\.1:(\d+), database (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m, line)) << first;
  // The match points into the string first, which must therefore stay alive and unchanged while m
  // is used.
  EXPECT_EQ(m[2].str(), db);
  EXPECT_TRUE(fs::exists(db));
  const std::string dashboard = Process::readLineFrom(statd.err);
  EXPECT_NE(dashboard.find("korvex-statd: dashboard at http://127.0.0.1:" + m[1].str() + "/"), std::string::npos)
      << dashboard;
  // SIGTERM is an orderly stop: the program ends with status 0 and logs how many reports it
  // stored. That line can still be read after wait(), as the pipe keeps what was written.
  kill(statd.pid, SIGTERM);
  EXPECT_EQ(statd.wait(), 0);
  const std::string last = Process::readLineFrom(statd.err);
  EXPECT_TRUE(std::regex_match(last, std::regex(R"(\S+Z korvex-statd: stopped with 0 reports stored)"))) << last;
}

// The state a session stands on, as korvex-replay prints it.
nlohmann::json inputsOf(const nlohmann::json& state) {
  // Picks the parts that must survive a kill. Others, such as "cmd", differ by nature: one run
  // ends on its last input, the other on the resume.
  return {{"spins", state["spins"]}, {"combos", state["combos"]},   {"ready", state["ready"]},
          {"expert", state["expert"]}, {"angry", state["angry"]},     {"stopwin", state["stopwin"]},
          {"debugmode", state["debugmode"]}, {"overall", state["overall"]}};
}

TEST(Programs, ASessionKilledMidWayResumesWithTheSameHistoryRowsAndSwitches) {
  TempDir home;
  const std::vector<std::string> inputs = {"spin 17", "spin 5", "tile 2", "spin 17", "angry", "spin 34",
                                           "stopwin 4", "spin 2", "expert", "spin 34", "spin 25", "debug",
                                           "spin 17", "undo", "spin 8", "tile 6", "spin 23"};
  // The kills fall after the fourth input, before any switch is set; after the eleventh, with
  // angry, stopwin and expert on but debug still off; and after all 17, which include an undo.
  for (const std::size_t killAfter : {std::size_t{4}, std::size_t{11}, inputs.size()}) {
    // Removes the last round's journal, so the resume below can only find the one from this round.
    fs::remove_all(home.path / "state");
    nlohmann::json before;
    {
      Process session(KORVEX_REPLAY_BIN, {"--journal"}, home.path);
      for (std::size_t i = 0; i < killAfter; ++i) {
        session.write(inputs[i] + "\n");
        // Reading the answer holds the test until the input has been handled, so the kill does not
        // overtake it, and keeps the state to compare with.
        before = nlohmann::json::parse(session.outLine());  // the input has been worked through
      }
      // SIGKILL cannot be caught, so the program gets no chance to flush or close anything. What
      // the resume finds had already been written while the session ran.
      kill(session.pid, SIGKILL);
      EXPECT_EQ(session.wait(), -1);
    }
    // Without a file name the resume has to find the journal in the state folder by itself.
    // --final leaves a single state in the output, so it can be parsed as one JSON value.
    const Ran resumed = run(KORVEX_REPLAY_BIN, {"--resume", "--final"}, home.path);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const auto after = nlohmann::json::parse(resumed.out);
    EXPECT_EQ(inputsOf(after), inputsOf(before)) << "killed after " << killAfter << " inputs";
    EXPECT_EQ(after["cmd"].get<std::string>().rfind("resume " + (home.path / "state/korvex/sessions/").string(), 0),
              0u);
  }
}

}  // namespace
}  // namespace korvex::app
