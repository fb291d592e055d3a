// The session journal: the line each accepted input leaves, the replay of a journal giving back
// the session's state, the files on disk, and the readers of a journal and of a list of spins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_session.h"
#include "app/session_journal.h"
#include "app/session_resume.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "session/quoted_text.h"

namespace korvex::app {
namespace {

namespace fs = std::filesystem;

// A fresh program whose inputs go to a journal in memory.
struct JournalFixture : ::testing::Test {
  // Members are built in the order they are declared: the runtime takes the clock, and the form
  // takes the runtime and the journal. Moving one above something it uses would hand over an
  // object not yet built.
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  // Shared with the form, so a test can read the lines, or clear them, while the form goes on
  // writing to the same journal.
  std::shared_ptr<MemoryJournal> journal = std::make_shared<MemoryJournal>();
  TForm1 journaled{rt, FormOptions{.cBot_con = 0, .randomSeed = 11, .journal = journal}};
  bool click(const std::string& object) { return rt.clickObject(object); }
  // Moves the loop's time forward by 1000 ms on the virtual clock, so the animations finish
  // without the test really waiting.
  void settle() { rt.loop.advance(std::chrono::milliseconds(1000)); }
  // Clicks each object in turn as a user does: first the tab of the view it is on when another
  // view is up (a spin with advice brings the bets view up by itself), letting the animations of
  // each click end before the next.
  void clickAll(const std::vector<std::string>& objects) {
    // Finds the view an object belongs to from its name. "plnMod" has to be tested before "pln",
    // because tile names begin with both: plnMod2title gives 4, while pln17 gives 1. The 0 at the
    // end stands for objects clicked wherever the form is, such as the tab buttons.
    for (const auto& o : objects) {
      const int view = o.rfind("plnMod", 0) == 0 || o == "btnRight" ? 4
                       : o.rfind("pln", 0) == 0 || o == "btnAdd" || o == "btnDel" || o == "btnNext" ? 1
                       : o == "btnAngry" ? 2
                       : o.rfind("btnSW", 0) == 0 ? 3
                                                  : 0;
      // Indexed by the view's number. The empty first slot keeps the numbers aligned and is not
      // read, as view 0 skips the tab click.
      static const char* const kTabs[] = {"", "btnSpins", "btnBets", "btnBankroll", "btnAtoms"};
      // The extra tab click is an input too and leaves its own "view ..." line, so the lines a
      // test expects depend on the view that was up before.
      if (view != 0 && journaled.botMainMenu != view) {
        // A failed ASSERT returns from clickAll alone; the test that called it carries on with the
        // clicks that were left out.
        ASSERT_TRUE(click(kTabs[view]));
        settle();
      }
      ASSERT_TRUE(click(o)) << o << " is not shown";
      settle();
    }
  }
};

// The state korvex-replay prints, without the command and the dashboard page (page turns are not
// inputs: the replay turns to the page a tile is on).
nlohmann::json comparable(const TForm1& form) {
  nlohmann::json state = stateJson(form, "");
  state.erase("cmd");
  state.erase("page");
  return state;
}

// Feeds the lines to a fresh replay session and returns its state in the form that comparable()
// gives, so it can be set against a live form. A line may yield no state, which is accepted; a
// state with an "error" key fails the test. The message reads the state on failure alone, and then
// there is one.
nlohmann::json replayed(const std::vector<std::string>& lines) {
  ReplaySession session;
  for (const auto& line : lines) {
    const auto state = session.run(line);
    EXPECT_TRUE(!state || !state->contains("error")) << line << ": " << state->dump();
  }
  return comparable(session.form());
}

// Clicks go through the scene as a user's would, and the journal is compared with the commands
// korvex-replay understands.
TEST_F(JournalFixture, EachAcceptedInputLeavesTheLineThatReplaysIt) {
  journaled.Form3DCreate();
  struct Case {
    std::vector<std::string> clicks;
    std::vector<std::string> lines;
  };
  // The cases share one form and run in order, each starting in the view the last one left.
  // "btnDel" expects just "undo" because the spins view is still up from the first case. btnRight
  // adds no line, since turning a page is not an input.
  const std::vector<Case> cases = {
      {{"btnSpins", "pln17", "pln0"}, {"view spins", "spin 17", "spin 0"}},
      {{"btnDel"}, {"undo"}},
      // A switch starts a calculation, which brings up the view of the advice.
      {{"btnSW4", "btnSW10"}, {"view bankroll", "stopwin 4", "view bankroll", "stopwin 10"}},
      {{"btnAtoms", "plnMod2title"}, {"view atoms", "tile 2"}},
      {{"btnRight", "plnMod11title", "plnMod12title"}, {"expert", "debug"}},
  };
  for (const auto& c : cases) {
    // Drops what earlier cases wrote, so the comparison covers this case's clicks alone.
    journal->lines.clear();
    clickAll(c.clicks);
    EXPECT_EQ(journal->lines, c.lines) << "after clicking " << c.clicks.front() << " ...";
  }
}

// The journal holds the number that was drawn, not the fact that it was random, so a replay needs
// no random source to reach the same history.
TEST_F(JournalFixture, ARandomSpinIsWrittenAsTheSpinItDrew) {
  journaled.Form3DCreate();
  clickAll({"btnSpins", "btnAdd", "btnAdd"});
  // One line for opening the spins view and one for each of the two draws. The spins therefore
  // start at index 1 in the journal but at 0 in ar_Stat.
  ASSERT_EQ(journal->lines.size(), 3u);
  const auto& stat = journaled.engine.ar_Stat;
  // Has to stop the test on failure, because the next lines index both entries.
  ASSERT_EQ(stat.size(), 2u);
  EXPECT_EQ(journal->lines[1], "spin " + std::to_string(stat[0]));
  EXPECT_EQ(journal->lines[2], "spin " + std::to_string(stat[1]));
}

TEST_F(JournalFixture, RefusedInputsLeaveNoLine) {
  journaled.Form3DCreate();
  journal->lines.clear();
  // Calling the handler directly goes round the scene's hit test, so what is tried here is the
  // form's own refusal of an input that does not fit the view.
  journaled.plnClick(5);   // a number cell while the dashboard is up
  journaled.btnNextClick();  // a new game without any spin
  click("btnAtoms");       // the view already open
  settle();
  // The text after << is evaluated when the check fails, so front() is not called on an empty
  // journal.
  EXPECT_TRUE(journal->lines.empty()) << journal->lines.front();
  EXPECT_TRUE(journaled.engine.ar_Stat.empty());
}

TEST_F(JournalFixture, ViewsTheProgramOpensByItselfAreNotInputs) {
  journaled.Form3DCreate();
  // Spins with advice open the bets view by themselves; the user goes back to the spins.
  clickAll({"pln17", "pln5", "pln17", "pln34", "pln2", "pln34", "pln25", "pln17"});
  // Spins are counted apart from the other lines, because clickAll returns to the spins tab
  // whenever the advice has opened the bets view, and those returns are journaled as "view spins".
  int spins = 0;
  for (const auto& line : journal->lines) {
    EXPECT_NE(line, "view bets");
    spins += line.rfind("spin ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(spins, 8);
  // View 2 is the one btnBets opens. It is up although the journal holds no "view bets", which
  // shows the program went there by itself.
  EXPECT_EQ(journaled.botMainMenu, 2) << "the advice of the last spin is up";
}

// One long session mixes number cells, random spins, undo, tiles, switches, the expert and debug
// tiles and a new game. The lines it leaves are then run through a separate session, and the two
// states must be equal.
TEST_F(JournalFixture, TheReplayOfTheJournalEndsInTheSessionsState) {
  journaled.Form3DCreate();
  clickAll({"btnSpins", "pln17", "pln5", "btnAdd", "pln17", "pln34", "btnDel", "pln2", "pln34"});
  clickAll({"btnAtoms", "plnMod2title", "plnMod6title", "plnMod10title"});
  clickAll({"btnSpins", "pln25", "pln17", "btnAdd", "pln0", "pln36"});
  clickAll({"btnBankroll", "btnSW4"});
  clickAll({"btnSpins", "pln17", "pln11", "btnAdd", "pln5"});
  clickAll({"btnAtoms", "btnRight", "plnMod11title", "plnMod12title", "plnMod1title"});
  clickAll({"btnSpins", "pln8", "pln23", "pln10", "btnAdd", "pln5", "pln24", "pln16"});
  clickAll({"btnAngry", "pln33", "pln1", "btnNext", "pln20", "pln14", "pln31", "btnBankroll"});
  const auto original = comparable(journaled);
  // Keeps the comparison from passing on two nearly empty sessions. The three cells clicked after
  // btnNext are enough to meet it, even with the history begun anew there.
  EXPECT_GT(original["spins"].size(), 2u);
  EXPECT_EQ(replayed(journal->lines), original);
}

// A strategy tile gives "tile N". On the last page, tile 11 gives "expert" and, with expert on,
// tile 12 gives "debug". Another tile there, such as 3, gives "expert" while expert is on and
// nothing while it is off. The same tile 11 on page 1 of 2 gives nothing, so the page counts as
// well as the number.
TEST(TileCommand, StandsForWhatTheClickChanges) {
  struct Case {
    TileState tile;
    std::optional<std::string> command;
  };
  const std::vector<Case> cases = {
      {{.page = 1, .lastPage = 2, .n = 1, .strategy = true, .expertOn = false}, "tile 1"},
      {{.page = 1, .lastPage = 2, .n = 10, .strategy = true, .expertOn = true}, "tile 10"},
      {{.page = 1, .lastPage = 2, .n = 11, .strategy = false, .expertOn = true}, std::nullopt},
      {{.page = 2, .lastPage = 2, .n = 11, .strategy = false, .expertOn = false}, "expert"},
      {{.page = 2, .lastPage = 2, .n = 12, .strategy = false, .expertOn = true}, "debug"},
      {{.page = 2, .lastPage = 2, .n = 3, .strategy = false, .expertOn = true}, "expert"},
      {{.page = 2, .lastPage = 2, .n = 3, .strategy = false, .expertOn = false}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tileCommand(c.tile), c.command) << "page " << c.tile.page << " tile " << c.tile.n;
  }
  // A strategy tile on the second of three pages throws instead of returning nullopt, so it cannot
  // be taken for a click that changes nothing.
  EXPECT_THROW(tileCommand({.page = 2, .lastPage = 3, .n = 1, .strategy = true, .expertOn = false}),
               std::logic_error);
}

TEST(SpinList, ReadsNumbersOneALineOrSeparatedAndSkipsComments) {
  struct Case {
    std::string text;
    std::vector<int> spins;
  };
  // Commas, spaces, tabs and line ends all separate numbers, and empty fields between them are
  // skipped: "5,," gives just 5. A "#" hides the rest of its line, so "17 # first" gives 17.
  const std::vector<Case> cases = {
      {"17\n5\n0\n", {17, 5, 0}},
      {"17, 5,0 36\t2", {17, 5, 0, 36, 2}},
      {"# written at the table\n17 # first\n\n\r\n5,,\n", {17, 5}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const SpinList list = parseSpinList(c.text);
    EXPECT_EQ(list.error, "") << c.text;
    EXPECT_EQ(list.spins, c.spins) << c.text;
  }
}

TEST(SpinList, RefusesAnythingButResultsNamingTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The check is on the text, not just the value: "007" is refused though 7 is in range. Some
  // literals are split in two because a \x escape takes in every hex digit after it, so "\x7f"
  // followed directly by the E of "ELF" would be read as one longer escape.
  const std::vector<Case> cases = {
      {"17\n37\n", "line 2: \"37\" is not a spin result (a number from 0 to 36)"},
      {"17 x3", "line 1: \"x3\" is not a spin result (a number from 0 to 36)"},
      {"1\n2\n-4", "line 3: \"-4\" is not a spin result (a number from 0 to 36)"},
      {"007", "line 1: \"007\" is not a spin result (a number from 0 to 36)"},
      {"5;6", "line 1: \"5;6\" is not a spin result (a number from 0 to 36)"},
      // Long enough to overflow an int if it were read as a number.
      {"9 99999999999999999999",
       "line 1: \"99999999999999999999\" is not a spin result (a number from 0 to 36)"},
      // A binary file's bytes are shown escaped, never raw; text in UTF-8 stays as it is.
      {"5\n\x7f"
       "ELF\x02\x01\x1b[2J\n",
       "line 2: \"\\x7FELF\\x02\\x01\\x1B[2J\" is not a spin result (a number from 0 to 36)"},
      {"\xff\xfe"
       "1",
       "line 1: \"\\xFF\\xFE1\" is not a spin result (a number from 0 to 36)"},
      {"17 \xc3\xa9t\xc3\xa9", "line 1: \"\xc3\xa9t\xc3\xa9\" is not a spin result (a number from 0 to 36)"},
      {std::string(100, '7'),
       "line 1: \"" + std::string(60, '7') + "\"... is not a spin result (a number from 0 to 36)"},
  };
  for (const auto& c : cases) {
    const SpinList list = parseSpinList(c.text);
    EXPECT_EQ(list.error, c.error) << c.text;
    // One bad entry discards the whole list: "17\n37\n" yields no spins, not even the 17 before
    // the error.
    EXPECT_TRUE(list.spins.empty()) << c.text;
  }
}

// Both functions write an unprintable byte as \x and two upper-case hex digits. quotedText also
// adds the quotes, puts a backslash before quotes and backslashes inside, and cuts long input.
// printableText leaves a backslash alone, so a typed \x09 and an escaped tab look the same in its
// result.
TEST(QuotedText, ShowsPrintableTextAndEscapesEveryOtherByte) {
  struct Case {
    std::string input;
    std::string printable;  // printableText
    std::string quoted;     // quotedText
  };
  // The input that holds a zero byte is built with an explicit length of 2, as a plain literal
  // would end at that byte and give an empty string.
  const std::vector<Case> cases = {
      {"spin 17", "spin 17", "\"spin 17\""},
      {"say \"hi\" \\ now", "say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {"a\tb\r\n\x1b[31m\x7f", "a\\x09b\\x0D\\x0A\\x1B[31m\\x7F", "\"a\\x09b\\x0D\\x0A\\x1B[31m\\x7F\""},
      {std::string("\0x", 2), "\\x00x", "\"\\x00x\""},
      // Valid UTF-8 of two, three and four bytes stays.
      {"\xc3\xa9 \xe2\x98\xa0 \xf0\x9f\x8e\xb2", "\xc3\xa9 \xe2\x98\xa0 \xf0\x9f\x8e\xb2",
       "\"\xc3\xa9 \xe2\x98\xa0 \xf0\x9f\x8e\xb2\""},
      // A stray continuation byte, a sequence cut short, an over-long form, a surrogate, a lead byte
      // past U+10FFFF and a C1 control (U+0085) are not printable text.
      {"\x80", "\\x80", "\"\\x80\""},
      {"\xe2\x98", "\\xE2\\x98", "\"\\xE2\\x98\""},
      {"\xc0\xaf", "\\xC0\\xAF", "\"\\xC0\\xAF\""},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\"\\xED\\xA0\\x80\""},
      {"\xf5\x80\x80\x80", "\\xF5\\x80\\x80\\x80", "\"\\xF5\\x80\\x80\\x80\""},
      {"\xc2\x85", "\\xC2\\x85", "\"\\xC2\\x85\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session::printableText(c.input), c.printable) << c.input;
    EXPECT_EQ(session::quotedText(c.input), c.quoted) << c.input;
  }
  // A long input is cut, at a character's start, with "..." after the quote.
  const std::string skulls = std::string(59, 'x') + "\xe2\x98\xa0" + std::string(40, 'y');
  // The default limit is 60 bytes. The three-byte character fills bytes 60 to 62, so cutting at 60
  // would split it; the cut moves back to 59 and the character is dropped whole.
  EXPECT_EQ(session::quotedText(skulls), "\"" + std::string(59, 'x') + "\"...");
  // Exactly 60 bytes still fit, so no dots follow. The next check sets its own limit of 10 through
  // the second argument.
  EXPECT_EQ(session::quotedText(std::string(60, 'z')), "\"" + std::string(60, 'z') + "\"");
  EXPECT_EQ(session::quotedText(std::string(61, 'z'), 10), "\"" + std::string(10, 'z') + "\"...");
}

// The newline is the mark of a finished line. Without it, "spin 1" may be the start of "spin 17"
// and would replay as a valid but different input, so it is kept apart in cutLine.
TEST(JournalText, ALastLineWithoutItsNewlineIsCutShort) {
  const JournalText whole = splitJournal("# head\nspin 17\nspin 5\n");
  EXPECT_EQ(whole.lines, (std::vector<std::string>{"# head", "spin 17", "spin 5"}));
  EXPECT_FALSE(whole.cutLine);
  const JournalText cut = splitJournal("spin 17\nspin 1");
  EXPECT_EQ(cut.lines, (std::vector<std::string>{"spin 17"}));
  EXPECT_EQ(cut.cutLine, "spin 1");
}

// A temporary folder, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "korvex-journal-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer. The result is copied into path before the string goes away.
    path = mkdtemp(pattern.data());
  }
  // Declare the folder before the journals that write into it: locals are destroyed in reverse
  // order, so the journals are closed before their files are removed.
  ~TempDir() { fs::remove_all(path); }
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FileJournal, CreatesItsFileAtTheFirstInputNamedByStartAndSession) {
  TempDir dir;
  const auto folder = dir.path / "state" / "sessions";
  // 2026-12-13 05:53:11 UTC
  const auto started = std::chrono::system_clock::time_point(std::chrono::seconds(1797141191));
  // Constructing the journal touches nothing on disk. The first record creates the missing folders
  // and the file, whose name joins the start time in UTC and the session id given with that
  // record.
  FileJournal journal(folder.string(), started);
  EXPECT_FALSE(fs::exists(folder)) << "a session without input leaves nothing";
  journal.record("spin 17", "ABC");
  // The id given with a later record is ignored: the file keeps the name ABC and no second one is
  // begun.
  journal.record("undo", "changed-later");
  EXPECT_EQ(journal.path(), (folder / "20261213T055311Z-ABC.journal").string());
  // The journal is still open here, so finding both lines shows that record has handed them to the
  // file by the time it returns.
  const std::string text = readAll(journal.path());
  EXPECT_EQ(text.rfind("# Korvex session ABC, started 2026-12-13 05:53:11 UTC.\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nspin 17\nundo\n"), std::string::npos) << text;
  EXPECT_EQ(newestJournal(folder.string()), journal.path());
}

TEST(FileJournal, OpeningLinesComeBeforeTheFirstInput) {
  TempDir dir;
  FileJournal journal(dir.path.string(), std::chrono::system_clock::now());
  // The opening lines are handed over before the file is begun, and recorded inputs follow them.
  journal.startWith({"spin 1", "spin 2"});
  journal.begin("S");
  journal.record("spin 3", "S");
  const JournalText text = splitJournal(readAll(journal.path()));
  ASSERT_GE(text.lines.size(), 3u);
  // Compared from the end, so the test does not depend on how many header lines come first. The
  // size check above makes end() - 3 valid.
  EXPECT_EQ(std::vector<std::string>(text.lines.end() - 3, text.lines.end()),
            (std::vector<std::string>{"spin 1", "spin 2", "spin 3"}));
}

TEST(FileJournal, AppendingDropsALineCutShortAndKeepsItAsAComment) {
  TempDir dir;
  const auto path = dir.path / "s.journal";
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // append opens it.
  std::ofstream(path) << "# head\nspin 17\nspin 3";
  {
    // The second argument is the unfinished text at the end of the file. Had it stayed there, the
    // next input would be glued to it as "spin 3spin 5". It is taken out and written back as a
    // comment, which no replay runs.
    const auto journal = FileJournal::append(path.string(), "spin 3");
    journal->record("spin 5", "S");
  }
  const JournalText text = splitJournal(readAll(path));
  EXPECT_FALSE(text.cutLine);
  ASSERT_EQ(text.lines.size(), 5u);
  EXPECT_EQ(text.lines[1], "spin 17");
  EXPECT_EQ(text.lines[2].rfind("# resumed ", 0), 0u);
  EXPECT_EQ(text.lines[3], "# left out, cut short by the end of the last run: spin 3");
  EXPECT_EQ(text.lines[4], "spin 5");
  // Appending does not create a file: a path that does not exist throws.
  EXPECT_THROW(FileJournal::append((dir.path / "absent.journal").string(), ""), std::runtime_error);
}

TEST(FileJournal, AJournalInUseIsNotResumedTwice) {
  TempDir dir;
  std::string path;
  {
    FileJournal running(dir.path.string(), std::chrono::system_clock::now());
    running.record("spin 17", "S");
    path = running.path();
    const std::string text = readAll(path);
    // Both journals belong to this one process, so the exclusion holds between two openings of a
    // file and not just between two programs.
    EXPECT_THROW(FileJournal::append(path, ""), std::runtime_error);
    EXPECT_EQ(readAll(path), text) << "the refused resume wrote nothing";
  }
  // The journal that append returns is destroyed at once, which frees the file again.
  EXPECT_NO_THROW(FileJournal::append(path, "")) << "free again once its session has ended";
}

TEST(FileJournal, NewestIsTheOneWrittenToLast) {
  TempDir dir;
  std::ofstream(dir.path / "20260101T000000Z-B.journal") << "spin 1\n";
  std::ofstream(dir.path / "20261201T000000Z-A.journal") << "spin 2\n";
  std::ofstream(dir.path / "notes.txt") << "x\n";
  // Sets the file with the later name one hour behind the other, so name order and time order
  // disagree and the time decides. notes.txt was written last but does not count, as it is not a
  // journal.
  fs::last_write_time(dir.path / "20261201T000000Z-A.journal",
                      fs::last_write_time(dir.path / "20260101T000000Z-B.journal") - std::chrono::hours(1));
  EXPECT_EQ(newestJournal(dir.path.string()), (dir.path / "20260101T000000Z-B.journal").string());
  EXPECT_EQ(newestJournal((dir.path / "none").string()), "");
}

// The plan's inputs go into a new form before Form3DCreate, and the result is compared with a
// plain replay of the same lines. The form's own handling of resumed inputs is thus checked
// against the replay session.
TEST(Resume, AJournalGivesBackHistoryRowsSwitchesAndRecords) {
  TempDir dir;
  const auto path = dir.path / "s.journal";
  const std::vector<std::string> lines = {"# head", "view spins", "spin 17", "spin 5", "tile 2", "spin 17",
                                          "spin 34", "angry", "stopwin 10", "spin 2", "expert", "spin 34",
                                          "debug", "spin 25", "spin 17"};
  {
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
  }
  const ResumePlan plan = planResumeFromJournal(path.string());
  ASSERT_TRUE(plan.inputs) << plan.error;
  EXPECT_EQ(plan.warning, "");

  scene::VirtualClock clock;
  scene::Runtime rt(clock);
  TForm1 resumed(rt, FormOptions{.cBot_con = 0, .randomSeed = 3, .resume = plan.inputs});
  resumed.Form3DCreate();
  const nlohmann::json original = replayed(lines);
  const nlohmann::json after = comparable(resumed);
  // Just these keys are compared, so the test makes no promise that the rest of the state, such as
  // the view that was open, comes back.
  for (const char* key : {"spins", "combos", "ready", "expert", "debugmode", "angry", "stopwin", "overall",
                          "atoms", "top3", "sosedi_red"}) {
    EXPECT_EQ(after[key], original[key]) << key;
  }
  // The switches must show in the scene as well as in the state: the ones turned on carry the "_2"
  // material, while btnSW2, which was not chosen, keeps "_1".
  EXPECT_EQ(rt.scene.at("btnAngry").material, "matAnger_2");
  EXPECT_EQ(rt.scene.at("btnSW10").material, "matSW10_2");
  EXPECT_EQ(rt.scene.at("btnSW2").material, "matSW2_1");
  EXPECT_TRUE(rt.scene.at("txtDebug").visible);
}

TEST(Resume, ABadLineStopsItNamingFileAndLine) {
  TempDir dir;
  struct Case {
    std::string text;
    std::string error;  // empty: resumes
    std::string warning;
  };
  const std::string file = (dir.path / "s.journal").string();
  // An error names the file and the line, counted from 1 with comments and blank lines included,
  // and leaves no inputs. A cut last line is just a warning, even where it reads as a valid
  // command such as "spin 3".
  const std::vector<Case> cases = {
      {"spin 17\nspin 40\nspin 5\n",
       file + ":2: spin needs a number from 0 to 36 (\"spin 40\"); nothing was changed", ""},
      {"# c\n\nspin 17\nfly away\n", file + ":4: unknown command: fly (\"fly away\"); nothing was changed",
       ""},
      {"spin 17\nspin 3", "", file + ":2: the last line was cut short (\"spin 3\") and is left out"},
      {"spin 17\nspi", "", file + ":2: the last line was cut short (\"spi\") and is left out"},
      // Bytes that are not text reach the message escaped.
      {"spin 17\n\x1b[2J\xff\n",
       file + ":2: unknown command: \\x1B[2J\\xFF (\"\\x1B[2J\\xFF\"); nothing was changed", ""},
      {"spin 17\nspin \x01", "", file + ":2: the last line was cut short (\"spin \\x01\") and is left out"},
  };
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    const ResumePlan plan = planResumeFromJournal(file);
    EXPECT_EQ(plan.error, c.error) << c.text;
    EXPECT_EQ(plan.warning, c.warning) << c.text;
    EXPECT_EQ(plan.inputs.has_value(), c.error.empty()) << c.text;
    if (plan.inputs) {
      // In the cases that resume, the history is the 17 alone, so the cut line was not replayed.
      EXPECT_EQ(plan.inputs->ar_Stat, IntList{17}) << c.text;
    }
    // Planning only reads. The cut line stays in the file until FileJournal::append takes it out.
    EXPECT_EQ(readAll(file), c.text) << "reading a journal changes nothing";
  }
  const ResumePlan missing = planResumeFromJournal((dir.path / "absent.journal").string());
  EXPECT_EQ(missing.error,
            "cannot open " + (dir.path / "absent.journal").string() + ": No such file or directory");
  const ResumePlan folder = planResumeFromJournal(dir.path.string());
  EXPECT_EQ(folder.error, "cannot open " + dir.path.string() + ": it is a folder");
}

TEST(Resume, ProgressEndsOnceAndTheFilesLinesAreCounted) {
  TempDir dir;
  struct Case {
    std::string text;
    bool journal;
    std::size_t commands;  // inputs replayed, the progress's total
    std::size_t lines;     // lines of the file
  };
  std::string spins;  // 120 spins, 6 to a line
  // A line ends after every sixth spin, where k % 6 is 5, so 120 spins make 20 lines. k % 37 keeps
  // the numbers between 0 and 36.
  for (int k = 0; k < 120; ++k) spins += std::to_string(k % 37) + (k % 6 == 5 ? "\n" : " ");
  std::string journal;  // a comment and 99 spins: 100 lines
  journal += "# head\n";
  for (int k = 0; k < 99; ++k) journal += "spin " + std::to_string(k % 37) + "\n";
  // For a list of spins the total counts spins, not lines. For a journal it counts complete lines,
  // the comment included: 1 + 99 = 100. Adding "spin 3" without a newline raises the file's lines
  // to 101 and leaves the total at 100.
  const std::vector<Case> cases = {
      {spins, false, 120, 20},
      {"17 5 8", false, 3, 1},
      {journal, true, 100, 100},
      {journal + "spin 3", true, 100, 101},  // the last line cut short is not replayed
      {"spin 1\n", true, 1, 1},
  };
  const std::string file = (dir.path / "in.txt").string();
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const ReplayProgress progress = [&](std::size_t done, std::size_t total) {
      calls.emplace_back(done, total);
    };
    const ResumePlan plan =
        c.journal ? planResumeFromJournal(file, progress) : planSessionFromSpins(file, progress);
    ASSERT_TRUE(plan.inputs) << plan.error;
    EXPECT_EQ(plan.commands.size(), c.commands);
    EXPECT_EQ(plan.fileLines, c.lines);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(c.commands, c.commands)) << c.text;
    // The total must stay the same and the count must rise with every call, so the end cannot be
    // reported twice, even when the last step falls on a regular report.
    std::size_t ends = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
      EXPECT_EQ(calls[k].second, c.commands);
      if (k > 0) {
        EXPECT_LT(calls[k - 1].first, calls[k].first) << "progress only goes forward";
      }
      ends += calls[k].first == calls[k].second ? 1 : 0;
    }
    EXPECT_EQ(ends, 1u) << "the end is reported once: " << calls.size() << " calls for " << c.commands;
  }
}

TEST(Resume, AListOfSpinsStartsASessionWithThoseSpins) {
  TempDir dir;
  const auto path = dir.path / "spins.txt";
  std::ofstream(path) << "# from my notebook\n17, 5, 17\n34 2\n";
  const ResumePlan plan = planSessionFromSpins(path.string());
  ASSERT_TRUE(plan.inputs) << plan.error;
  EXPECT_EQ(plan.inputs->ar_Stat, (IntList{17, 5, 17, 34, 2}));
  // The best combinations are kept per spin, so five spins give five entries.
  EXPECT_EQ(plan.inputs->ar_AtomsBestComb.size(), 5u);
  // The list is turned into journal commands, one per spin, whatever way the numbers were laid out
  // in the file.
  EXPECT_EQ(plan.commands, (std::vector<std::string>{"spin 17", "spin 5", "spin 17", "spin 34", "spin 2"}));

  std::ofstream(path, std::ios::trunc) << "17\n5 99\n";
  const ResumePlan bad = planSessionFromSpins(path.string());
  EXPECT_FALSE(bad.inputs);
  // The message of parseSpinList is passed on between the file's path and what came of it. The
  // valid 17 and 5 before the bad number start no session.
  EXPECT_EQ(bad.error, path.string() + ": line 2: \"99\" is not a spin result (a number from 0 to 36); no session was started");
}

}  // namespace
}  // namespace korvex::app
