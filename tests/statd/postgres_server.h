// A PostgreSQL server of the tests' own: initdb and pg_ctl (from /usr/lib/postgresql/*/bin) in a
// temporary folder, listening on a free port of 127.0.0.1 and on a socket inside that folder,
// trust authentication for local use, fsync off (startOnce()). PostgreSQL refuses to run as root:
// as root the folder is given to the postgres user and its programs run as that user. One server
// serves a whole run of the test binary (sharedPostgres()); each test takes a fresh database.
#pragma once

#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvex::statd::testpg {

// The folder of the newest installed PostgreSQL's programs; empty when there is none.
inline std::string binDir() {
  glob_t g{};
  std::string best;
  if (::glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &g) == 0) {
    for (std::size_t i = 0; i < g.gl_pathc; ++i) {
      const std::string dir = std::filesystem::path(g.gl_pathv[i]).parent_path().string();
      const auto version = [](const std::string& d) {
        return std::atoi(d.c_str() + std::strlen("/usr/lib/postgresql/"));
      };
      if (best.empty() || version(dir) > version(best)) best = dir;
    }
  }
  ::globfree(&g);
  return best;
}

inline int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  return port;
}

// The first value of the first row a statement gives ("" when none); throws with the server's
// message when it fails.
inline std::string query(const std::string& uri, const std::string& sql) {
  PGconn* c = PQconnectdb(uri.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("test connection to " + uri + ": " + why);
  }
  PGresult* r = PQexec(c, sql.c_str());
  const auto status = PQresultStatus(r);
  std::string out;
  if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
  const std::string why = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throw std::runtime_error(sql + ": " + why);
  return out;
}

class Server {
 public:
  Server() : bin_(binDir()) {
    if (bin_.empty()) throw std::runtime_error("no PostgreSQL programs in /usr/lib/postgresql/*/bin");
    std::string pattern = ::testing::TempDir() + "korvex_pg_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    std::filesystem::create_directory(dir_ + "/sock");
    if (::geteuid() == 0) {
      const passwd* pw = ::getpwnam("postgres");
      if (pw == nullptr)
        throw std::runtime_error("running as root and there is no postgres user to run PostgreSQL as");
      for (const std::string& p : {dir_, dir_ + "/sock"}) {
        if (::chown(p.c_str(), pw->pw_uid, pw->pw_gid) != 0)
          throw std::runtime_error("cannot give " + p + " to postgres");
      }
      asRoot_ = true;
    }
    if (run({bin_ + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", "postgres", "-E", "UTF8",
             "--locale=C", "--no-sync"}) != 0) {
      throw std::runtime_error("initdb failed: " + logText());
    }
    for (int attempt = 0;; ++attempt) {
      port_ = freePort();
      if (startOnce()) break;
      if (attempt == 2) throw std::runtime_error("PostgreSQL did not start: " + logText());
    }
  }
  ~Server() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  std::string uri(const std::string& database) const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + database;
  }
  // A new empty database; its URI.
  std::string freshDatabase() {
    static std::atomic<int> counter{0};
    const std::string name = "kx_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    query(uri("postgres"), "CREATE DATABASE " + name);
    return uri(name);
  }
  void stop() {
    if (running_) run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "fast", "-w", "stop"});
    running_ = false;
  }
  void start() {
    if (!running_ && !startOnce()) throw std::runtime_error("PostgreSQL did not start again: " + logText());
  }

 private:
  // fsync off: what the tests take down is korvex-statd or the PostgreSQL server's processes,
  // never the system, so a commit in the system's cache is as safe for them, and the checkpoint
  // at each stop does not wait on the disk for every test database.
  bool startOnce() {
    const std::string opts = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + dir_ +
                             "/sock -c max_connections=80 -c fsync=off";
    running_ = run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "60",
                    "-o", opts, "start"}) == 0;
    return running_;
  }
  std::string logText() const {
    std::ifstream in(dir_ + "/commands.log");
    std::ostringstream out;
    out << in.rdbuf();
    std::ifstream server(dir_ + "/server.log");
    out << server.rdbuf();
    return out.str();
  }
  // Runs a program (as postgres when we are root) with its output in commands.log; its exit code.
  int run(std::vector<std::string> args) const {
    if (asRoot_) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open((dir_ + "/commands.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string bin_;
  std::string dir_;
  bool asRoot_ = false;
  bool running_ = false;
  int port_ = 0;
};

inline std::string missingMessage() {
  return "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/pg_ctl): the PostgreSQL tests need the "
         "postgresql package";
}

// The run's server, started on first use and stopped at exit; nullptr when PostgreSQL is not
// installed.
inline Server* sharedPostgres() {
  static std::unique_ptr<Server> server = binDir().empty() ? nullptr : std::make_unique<Server>();
  return server.get();
}

}  // namespace korvex::statd::testpg

// In a test or its SetUp: the shared server as `var`, or the test fails (on CI, where PostgreSQL
// must be there) or is skipped.
#define KX_NEED_POSTGRES(var)                                                              \
  ::korvex::statd::testpg::Server* var = ::korvex::statd::testpg::sharedPostgres();        \
  if (var == nullptr) {                                                                    \
    if (std::getenv("CI") != nullptr) FAIL() << ::korvex::statd::testpg::missingMessage(); \
    GTEST_SKIP() << ::korvex::statd::testpg::missingMessage();                             \
  }
