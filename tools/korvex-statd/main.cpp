// korvex-statd: the statistics server Korvex reports its sessions to. `korvex-statd --help` lists
// the options. Stores every report in the SQLite file (created with its schema and its folder when
// absent) or in a PostgreSQL database, and answers each with the current version string. Stops
// cleanly when asked (SIGINT or SIGTERM on Linux, Ctrl+C, Ctrl+Break or closing the console on
// Windows: stop_requests.h).
// Its log lines on standard error start with the time (UTC).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/path_text.h"
#include "platform/xdg.h"
#include "statd/http/stop_requests.h"
#include "statd/stat_server.h"
#include "statd/utc_time.h"

namespace {

constexpr const char* kUsage =
    "usage: korvex-statd [--port N] [--bind ADDRESS] [--db FILE|URI] [--current-version TEXT]\n"
    "                    [--dashboard-token-file FILE] [--help] [--version]\n";

// Where the database goes without --db (platform::dataDir()), in the help and in the error when
// there is no such folder.
#ifdef _WIN32
constexpr const char* kDefaultDbHelp =
    "                         korvex-stat.db in Korvex's folder of the user's local\n"
    "                         application data)\n";
constexpr const char* kNoDataDir = "no place for the database: give --db FILE or set KORVEX_STATD_DB";
#else
constexpr const char* kDefaultDbHelp =
    "                         $XDG_DATA_HOME/korvex/korvex-stat.db, that is\n"
    "                         ~/.local/share/korvex/korvex-stat.db)\n";
constexpr const char* kNoDataDir =
    "no place for the database: set XDG_DATA_HOME or HOME, or give --db FILE or set KORVEX_STATD_DB";
#endif

void help() {
  std::cout << kUsage
            << "\n"
               "The statistics server Korvex reports its sessions to: every report is stored in a\n"
               "SQLite file or a PostgreSQL database and answered with the current version string.\n"
               "Several korvex-statd may share one PostgreSQL database. Its dashboard, a web\n"
               "page at / with the sessions and a fairness check of the wheel, the JSON under\n"
               "/api/ and the session list at /kx/sessions are open on 127.0.0.1 and ::1; on any\n"
               "other address they need the token of --dashboard-token-file. Stops cleanly on "
            << korvex::statd::kStopRequestsHelp
            << ".\n"
               "\n"
               "options:\n"
               "  --port N               TCP port to listen on (default 8017; 0 takes any free port,\n"
               "                         which the first log line names)\n"
               "  --bind ADDRESS         numeric IPv4 or IPv6 address to listen on (default\n"
               "                         127.0.0.1; 0.0.0.0 or :: for every interface)\n"
               "  --db FILE|URI          where the reports go: a SQLite file, created with its folder\n"
               "                         when absent, or a PostgreSQL connection URI\n"
               "                         postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE\n"
               "                         (or postgres://...; characters @ / : # ? % in the user name\n"
               "                         or password percent-encoded, @ as %40, / as %2F ...)\n"
               "                         (default: the environment variable KORVEX_STATD_DB, else\n"
            << kDefaultDbHelp
            << "  --dashboard-token-file FILE\n"
               "                         a file whose first line is the token that opens the\n"
               "                         dashboard, /api/ and /kx/sessions on an address other than\n"
               "                         127.0.0.1 or ::1 (at least 16 letters, digits or - . _ ~ + / =;\n"
               "                         open /?token=TOKEN once, or send Authorization: Bearer TOKEN)\n"
               "  --current-version TEXT version string every report is answered with\n"
               "                         (default \"v 17.4.2021-Qm7tW2p\")\n"
               "  -h, --help             show this help and exit\n"
               "  -V, --version          show the version and exit\n";
}

int usage(const std::string& why) {
  std::cerr << "korvex-statd: " << why << "\n" << kUsage;
  return 2;
}

// The start of a log line: the time in UTC, then the program's name.
std::string logStart() {
  return korvex::statd::utcText(std::chrono::system_clock::now(), korvex::statd::UtcPrecision::Seconds) +
         " korvex-statd: ";
}
// One log line in one write: a reader of the log (a script waiting for the port) never sees half of
// it, and the server's threads log too.
void log(const std::string& text) {
  std::cerr << logStart() + text + "\n" << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  // First thing, before any other thread: a request to stop that comes while the server starts up
  // waits for it instead of ending the process half-way.
  korvex::statd::StopRequests stopRequests;
#ifdef SIGPIPE
  // A log line to a standard error nobody reads any more must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  korvex::statd::StatOptions options;
  options.db.clear();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help();
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      std::cout << "korvex-statd " << KORVEX_VERSION << "\n";
      return 0;
    }
    if (arg != "--port" && arg != "--bind" && arg != "--db" && arg != "--current-version" &&
        arg != "--dashboard-token-file") {
      return usage(arg.rfind('-', 0) == 0 ? "unknown option " + arg : "unexpected argument " + arg);
    }
    if (i + 1 >= argc) return usage(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--port") {
      try {
        std::size_t used = 0;
        options.port = std::stoi(value, &used);
        if (used != value.size() || options.port < 0 || options.port > 65535) throw std::out_of_range(value);
      } catch (const std::exception&) {
        return usage("--port needs a number from 0 to 65535, not \"" + value + "\"");
      }
    } else if (arg == "--bind") {
      options.bind = value;
    } else if (arg == "--db") {
      options.db = value;
    } else if (arg == "--dashboard-token-file") {
      try {
        options.dashboardToken = korvex::statd::readDashboardToken(korvex::platform::pathFromText(value));
      } catch (const std::exception& e) {
        return usage(e.what());
      }
    } else {
      options.currentVersion = value;
    }
  }
  if (options.db.empty()) {
    if (const char* env = std::getenv("KORVEX_STATD_DB"); env != nullptr) options.db = env;
  }
  if (options.db.empty()) {
    const std::filesystem::path dir = korvex::platform::dataDir();
    if (dir.empty()) return usage(kNoDataDir);
    // SQLite takes the file name as UTF-8 on every system.
    options.db = korvex::platform::textOfPath(dir / "korvex-stat.db");
  }
  if (const auto problem = korvex::statd::postgresAddressProblem(options.db)) return usage(*problem);
  // A port another process holds is said before the database is opened or made: the socket is
  // taken once and let go (the server binds it again once its database is open).
  if (options.port != 0) {
    try {
      korvex::statd::http::Server probe;
      probe.bind(options.bind, options.port);
    } catch (const std::exception& e) {
      log(e.what());
      return 1;
    }
  }
  const bool postgres = korvex::statd::isPostgresAddress(options.db);
  if (const auto folder =
          postgres ? std::filesystem::path() : korvex::platform::pathFromText(options.db).parent_path();
      !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      log("cannot create the folder " + korvex::platform::textOfPath(folder) + ": " + ec.message());
      return 1;
    }
  }

  // Each line in one write: the server's threads log too.
  options.log = [](const std::string& line) { std::cerr << logStart() + line + "\n" << std::flush; };
  try {
    korvex::statd::StatServer server(options);
    const int port = server.bind();
    // A request that came before run() began is repeated as a stop() until run() has returned.
    stopRequests.watch([&server] { server.stop(); });
    log("listening on http://" + options.bind + ":" + std::to_string(port) + ", database " +
        server.store().description());
    log(korvex::statd::dashboardStartLine(server.dashboard(), options.bind, port));
    try {
      server.run();
    } catch (...) {
      stopRequests.unwatch();  // before the server it calls goes
      throw;
    }
    // Ended by a request or by a failure of the listening socket: end the watch either way.
    stopRequests.unwatch();
    log("stopped with " + std::to_string(server.store().count()) + " reports stored");
  } catch (const std::exception& e) {
    log(e.what());
    return 1;
  }
  return 0;
}
