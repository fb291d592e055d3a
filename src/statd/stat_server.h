// korvex-statd's server: POST /kx/gr17tramniUTF.php checks and stores a session report and answers
// with the current version string; GET /kx/sessions sums the stored reports up per session id.
// The HTTP side is http::Server (libmicrohttpd's thread pool); storage is ReportStore.
//
// src/statd/ itself ties the parts together: StatServer installs the report route, the sessions
// summary and the dashboard's routes (stat_server_dashboard.cpp) on the HTTP server (http/), over
// the store (store/) and the dashboard (dashboard/). The parts include nothing from this folder.
// Library korvex_statd; the program's command line is tools/korvex-statd/main.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "statd/dashboard/dashboard_access.h"
#include "statd/http/http_daemon.h"
#include "statd/store/report_store.h"

namespace korvex::statd {

inline constexpr std::string_view kDefaultVersion = "v 17.4.2021-Qm7tW2p";
inline constexpr std::string_view kCookieName = "kxsid";
inline constexpr std::size_t kMaxBody = 1 << 20;

struct StatOptions {
  std::string bind = "127.0.0.1";
  int port = 8017;                    // 0: any free port (tests)
  std::string db = "korvex-stat.db";  // a SQLite file or a postgresql:// URI (openReportStore)
  std::string currentVersion = std::string(kDefaultVersion);
  // The dashboard's token (readDashboardToken); without one the dashboard is open on 127.0.0.1 and
  // ::1 and off on any other address.
  std::optional<std::string> dashboardToken = std::nullopt;
  // Where the server's own log lines go (one call a line, without its newline); none by default.
  std::function<void(const std::string&)> log = nullptr;
};

// The nine fields of a report, decoded and checked; credits as numbers.
struct ReportForm {
  std::string id, stat;
  std::int64_t start = 0, min = 0, max = 0, finish = 0;
  std::string graph, debug, ver;
};

// Decodes an application/x-www-form-urlencoded body and checks the nine fields. On bad input the
// result is a message saying what is wrong, fit to send back to the client.
std::variant<ReportForm, std::string> parseReportForm(std::string_view body);

// The session cookie value in a Cookie header, when it carries a well-formed one.
std::optional<std::string> sessionCookie(std::string_view cookieHeader);

class StatServer {
 public:
  // Opens (creating) the database; throws std::runtime_error (StoreUnavailable when it cannot be
  // reached).
  explicit StatServer(StatOptions options);
  ~StatServer();  // stops and waits for a background run
  StatServer(const StatServer&) = delete;
  StatServer& operator=(const StatServer&) = delete;

  // Binds the listening socket; returns the port (the one chosen for port 0). Throws on failure.
  int bind();
  // Serves on the bound socket until stop(); requests in progress are finished first.
  void run();
  // bind() and run() on a background thread; returns once the server accepts connections.
  int start();
  // Any thread, any number of times.
  void stop();

  int port() const { return port_; }
  const DashboardAccess& dashboard() const { return dashboard_; }
  ReportStore& store() { return *store_; }

 private:
  void routes();
  void dashboardRoutes();  // stat_server_dashboard.cpp
  // Whether a read of stored data may be answered (dashboard_access.h's rules); when not, the
  // refusal is made, as JSON for `api`, else as text. stat_server_dashboard.cpp.
  bool admitsRead(const http::Request& req, http::Response& res, bool api) const;
  // Runs a call to the store; when the database is unreachable, answers 503 and returns false.
  bool storeCall(http::Response& res, const std::function<void()>& call);
  static http::Limits limits();
  // Whether the database answered a call that began as the `call`-th: logs the start and the end
  // of an outage once each, however many calls fail or succeed meanwhile.
  void storeAnswered(std::uint64_t call, const StoreUnavailable* failure);

  StatOptions options_;
  std::unique_ptr<ReportStore> store_;
  DashboardAccess dashboard_;
  std::atomic<std::uint64_t> storeCalls_{0};
  std::mutex outageMutex_;
  bool storeDown_ = false;
  std::uint64_t outageFrom_ = 0;  // the calls begun when the outage was noticed, or when it ended

  std::unique_ptr<http::Server> http_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace korvex::statd
