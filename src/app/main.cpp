// korvex: the program. Reads its command line, picks a resumed session up (its journal replayed
// headless before the window shows), opens the window, builds the main window object on a scene
// runtime with the real clock, raises the window's create event, runs the event loop until the
// window is closed, then raises the close event. `korvex --help` lists the options.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/command_line.h"
#include "app/measure.h"
#include "app/server_self_start.h"
#include "app/session_journal.h"
#include "app/session_resume.h"
#include "app/tform1.h"
#include "platform/arguments.h"
#include "platform/bundled_fonts.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/http.h"
#include "platform/mouse.h"
#include "platform/path_text.h"
#include "platform/screen.h"
#include "platform/self_path.h"
#include "platform/xdg.h"
#include "render/display_scale.h"
#include "render/font_folder.h"
#include "render/scene_window.h"
#include "reading/glyph_store.h"
#include "report/report_form.h"
#include "report/server_address.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "views/cairo_form_drawing.h"

namespace {

using namespace korvex;

constexpr const char* kCaption = "Korvex v 17.4.2021 - Play at PRO!";
// Journals of at least this many lines show a progress line while they are replayed.
constexpr std::size_t kProgressFrom = 200;

void explainNoDisplay(const std::string& why, const char* argv0) {
  // The command to paste names this very program, wherever it was started from.
  std::string self = platform::textOfPath(platform::executablePath());
  if (self.empty()) self = argv0 != nullptr ? argv0 : "korvex";
  std::cerr << "korvex: cannot open the window: " << why << ".\n"
            << "Korvex needs a graphical display (X11 or Wayland). Without one, run it in a virtual X\n"
            << "server, for example:\n"
            << "  xvfb-run -s \"-screen 0 1024x768x24\" " << self << "\n";
}

// Where the package carries its fonts (Windows), every text is drawn with them.
void useCarriedFonts() {
  const platform::BundledFonts fonts = platform::bundledFonts();
  if (!fonts.carried) return;
  std::string problem = fonts.problem;
  if (problem.empty()) {
    const render::FontFolderUse use = render::drawWithFontFolder(fonts.folder);
    for (const std::string& file : use.unreadable) std::cerr << "korvex: the font " << file << " cannot be read\n";
    problem = use.problem;
  }
  if (!problem.empty()) {
    std::cerr << "korvex: " << problem
              << "; texts fall back to Windows's own fonts and some symbols may show as boxes\n";
  }
}

// The session the window goes on with: its journal, and the inputs a replay left when resumed.
struct SessionStart {
  std::shared_ptr<app::FileJournal> journal;
  std::optional<app::SessionInputs> inputs;
  std::vector<std::string> opening;  // lines a new journal starts with (the spins of --spins)
};

// Prepares the session the options ask for; false (after saying why) when it cannot start.
bool prepareSession(const app::KorvexOptions& options, SessionStart& start) {
  const std::filesystem::path state = platform::stateDir();
  const std::string sessions = state.empty() ? std::string() : platform::textOfPath(state / "sessions");
  if (!options.resume && options.spinsFile.empty()) {
    start.journal = std::make_shared<app::FileJournal>(sessions, std::chrono::system_clock::now());
    return true;
  }
  std::string source = options.spinsFile;
  if (options.resume) {
    source = options.resumeFile;
    if (source.empty()) source = sessions.empty() ? std::string() : app::newestJournal(sessions);
    if (source.empty()) {
      std::cerr << "korvex: there is no session to resume"
                << (sessions.empty() ? std::string() : " in " + sessions) << "\n";
      return false;
    }
  }
  // A journal replays a command a line; a list of spins may hold many spins a line.
  const bool tty = isatty(STDERR_FILENO) != 0;
  const char* unit = options.resume ? "line" : "spin";
  const app::ReplayProgress progress = [&](std::size_t done, std::size_t total) {
    if (total < kProgressFrom || !tty) return;
    std::cerr << "\rkorvex: replaying " << source << ": " << unit << " " << done << " of " << total
              << std::flush;
    if (done == total) std::cerr << "\n";
  };
  const app::ResumePlan plan =
      options.resume ? app::planResumeFromJournal(source, progress) : app::planSessionFromSpins(source, progress);
  if (!plan.inputs) {
    std::cerr << "korvex: " << plan.error << "\n";
    return false;
  }
  if (!tty && plan.commands.size() >= kProgressFrom) {
    // A journal's lines are its commands (a last line cut short is left out, with the warning below).
    const std::size_t lines = options.resume ? plan.commands.size() : plan.fileLines;
    std::cerr << "korvex: replayed " << lines << (lines == 1 ? " line" : " lines");
    if (!options.resume) std::cerr << " (" << plan.commands.size() << " spins)";
    std::cerr << " of " << source << "\n";
  }
  if (!plan.warning.empty()) std::cerr << "korvex: warning: " << plan.warning << "\n";
  start.inputs = plan.inputs;
  if (options.resume) {
    try {
      start.journal = app::FileJournal::append(source, plan.cutLine);
    } catch (const std::exception& e) {
      std::cerr << "korvex: " << e.what() << "\n";
      return false;
    }
    std::cerr << "korvex: resumed " << source << " (" << plan.inputs->ar_Stat.size() << " spins)\n";
  } else {
    start.journal = std::make_shared<app::FileJournal>(sessions, std::chrono::system_clock::now());
    start.opening = plan.commands;
  }
  return true;
}

// The folder the pictures of numbers learned for reading results are kept in; empty when no data
// folder is known.
std::filesystem::path glyphFolder() {
  const std::filesystem::path data = platform::dataDir();
  return data.empty() ? data : data / "glyphs";
}

int forgetGlyphs() {
  const std::filesystem::path folder = glyphFolder();
  if (folder.empty()) {
    std::cerr << "korvex: no data folder is known (neither " << platform::dataVariablesShown() << " is set)\n";
    return 1;
  }
  std::string why;
  const int removed = reading::GlyphStore(folder).forgetAll(why);
  if (removed < 0) {
    std::cerr << "korvex: the learned glyphs in " << platform::textOfPath(folder) << " cannot be removed: " << why
              << "\n";
    return 1;
  }
  std::cout << "korvex: removed " << removed << (removed == 1 ? " file" : " files") << " of learned glyphs from "
            << platform::textOfPath(folder) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::attachParentConsole();
  const auto parsed = app::parseKorvexCommandLine(platform::programArguments(argc, argv));
  if (!parsed.ok()) {
    std::cerr << "korvex: " << parsed.error << "\n" << app::korvexUsage();
    return 2;
  }
  const app::KorvexOptions& options = parsed.options;
  if (options.help) {
    std::cout << app::korvexHelp();
    return 0;
  }
  if (options.version) {
    std::cout << "korvex " << app::versionText() << "\n";
    return 0;
  }
  if (options.forgetGlyphs) return forgetGlyphs();
  const char* serverFromEnvironment = std::getenv("KORVEX_SERVER");
  const bool serverFromUser =
      options.server.has_value() || (serverFromEnvironment != nullptr && *serverFromEnvironment != '\0');
  const report::ServerAddress server = report::chooseServerAddress(
      options.server ? options.server->c_str() : nullptr, serverFromEnvironment, report::builtInRssHost());
  if (!server.ok()) {
    std::cerr << "korvex: " << server.error << "\n";
    return 2;
  }
  try {
    scene::SteadyClock clock;
    useCarriedFonts();  // before the first text is drawn
    // Without a display the window cannot open: say so before a long replay, not after it.
    if (const std::string why = platform::missingDisplay(); !why.empty()) {
      explainNoDisplay(why, argv[0]);
      return 1;
    }
    SessionStart session;
    if (!prepareSession(options, session)) return 1;
    scene::Runtime runtime(clock);
    // The window next: without a display there is no point in building the scene.
    std::unique_ptr<render::SceneWindow> window;
    try {
      window = std::make_unique<render::SceneWindow>(runtime, render::WindowSpec{kCaption, 600, 400});
    } catch (const render::WindowError& e) {
      if (e.noDisplay()) {
        explainNoDisplay(e.what(), argv[0]);
      } else {
        std::cerr << "korvex: cannot open the window: " << e.what() << "\n";
      }
      return 1;
    }
    app::StartSteps steps{.windowOpened = clock.now()};
    const render::DisplayScale& scale = window->window().displayScale();
    for (const std::string& problem : scale.problems) std::cerr << "korvex: " << problem << "\n";
    if (const std::string said = render::describeDisplayScale(scale); !said.empty()) {
      std::cerr << "korvex: " << said << "\n";
    }

    // The real ports: the report posts to the statistics server, the clicker moves the real pointer.
    app::FormOptions formOptions;
    std::string noMouse;
    formOptions.mouse = platform::makeSystemMouse(noMouse);
    if (!formOptions.mouse) {
      std::cerr << "korvex: the clicker is off: " << noMouse << ".\n"
                << "Korvex advises as usual, but cannot place bets with the mouse.\n";
    }
    formOptions.screen = platform::makeSystemScreen(formOptions.screenWhyNot);
    formOptions.ownWindow = [&window]() -> std::optional<platform::ScreenRect> {
      const std::array<int, 4> a = window->window().screenArea();
      return platform::ScreenRect{a[0], a[1], a[2], a[3]};
    };
    formOptions.glyphFolder = glyphFolder();
    formOptions.readResults = options.readResults;
    formOptions.placeWithoutLooking = options.placeWithoutLooking;
    formOptions.http = platform::makeCurlHttp();
    formOptions.drawing = views::makeCairoFormDrawing(views::ArtPainting::OpeningFirst);
    formOptions.artDensity = render::artDensityFor(scale.factor);
    formOptions.RSS_host = server.base;
    // Without a server named by the user and none answering at the built-in address, the first
    // report starts the korvex-statd installed with the program (after the window has opened).
    formOptions.selfStart = std::make_shared<app::ServerSelfStart>(
        app::SelfStartFacts{
            .address = server.base,
            .addressFromUser = serverFromUser,
            .programs =
                app::statdCandidates(platform::executablePath(), KORVEX_PACKAGE_BINDIR, KORVEX_EXE_SUFFIX),
            .stateDir = platform::stateDir(),
        },
        app::makeSelfStartMachine());
    formOptions.diagnostics = &std::cerr;
    formOptions.journal = session.journal;
    formOptions.resume = std::move(session.inputs);
    app::TForm1 form(runtime, std::move(formOptions));
    steps.formBuilt = clock.now();
    window->drawIfChanged();  // the scene in its start state, before the create event runs
    steps.firstFrame = clock.now();
    if (options.measure) app::printFirstFrame(steps);
    // A close from the window manager runs Form3DClose at once, even inside a wait of
    // Form3DCreate (its first report), and unwinds every wait.
    try {
      // A session started from a list of spins has them in its journal before any other input.
      session.journal->startWith(session.opening);
      form.Form3DCreate();
      if (!session.opening.empty()) session.journal->begin(form.id_session);
      window->runUntilClosed();
    } catch (const scene::LoopClosed&) {
    }
    if (options.measure) app::printFrameFigures(*window);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korvex: " << e.what() << "\n";
    return 1;
  }
}
