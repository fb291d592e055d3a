// korvex-statd under abuse: the listening backlog a burst of clients needs; raw requests (a client
// that half-closes after its request, two requests on one connection, requests past the limits);
// a stop with idle connections open; and a load of 32 clients with the server killed (SIGKILL) in
// the middle and started again on the same database: every acknowledged report is there exactly
// once and the database passes its integrity check.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "statd/stat_server.h"
#include "statd_support.h"

namespace korvex::statd {
namespace {

const std::string kPath = "/kx/gr17tramniUTF.php";
const char* kForm = "application/x-www-form-urlencoded";

// The port the binary names on its first line ("listening on http://ADDR:PORT, database ...").
int portOf(const std::string& line) {
  const auto colon = line.rfind(':', line.find(", database"));
  return colon == std::string::npos ? -1 : std::stoi(line.substr(colon + 1));
}

std::optional<std::string> run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  return pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

int systemBacklog() {
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int n = 0;
  in >> n;
  return std::min(n, SOMAXCONN);
}

TEST(StatdAbuse, ListensWithTheSystemsFullBacklog) {
  StatServer server{StatOptions{.bind = "127.0.0.1", .port = 0, .db = tempDb(), .currentVersion = "x"}};
  const int port = server.start();
  // For a listening socket ss shows the backlog in its Send-Q column.
  const auto out = run("ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null");
  if (!out) GTEST_SKIP() << "ss (iproute2) is not available";
  std::istringstream fields(*out);
  std::string state;
  int recvQ = -1, sendQ = -1;
  fields >> state >> recvQ >> sendQ;
  ASSERT_EQ(state, "LISTEN") << *out;
  EXPECT_EQ(sendQ, systemBacklog()) << "the listening socket's backlog";
  EXPECT_GE(sendQ, 128);
}

// Sends `bytes` on a fresh connection, optionally half-closes it, and returns all that comes back
// until the server closes (or 10 s pass).
std::string exchange(int port, const std::string& bytes, bool halfClose) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(sock);
    return "connect failed";
  }
  timeval timeout{.tv_sec = 10, .tv_usec = 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (halfClose) ::shutdown(sock, SHUT_WR);
  std::string answer;
  char buf[4096];
  for (ssize_t n; (n = ::recv(sock, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  ::close(sock);
  return answer;
}

std::string post(const std::string& body, const std::string& extraHeaders = "") {
  return "POST " + kPath + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + kForm + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct RawServer : ::testing::Test {
  StatServer server{StatOptions{.bind = "127.0.0.1", .port = 0, .db = tempDb(), .currentVersion = "v 1"}};
  int port = server.start();
};

TEST_F(RawServer, AClientThatHalfClosesAfterItsRequestGetsItsReply) {
  const std::string answer = exchange(port, post(report("Half1")), true);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 3), "v 1") << answer;
  EXPECT_EQ(server.store().count(), 1);
}

TEST_F(RawServer, RequestsOnOneConnectionAreEachAnsweredInTurn) {
  const std::string two = post(report("Keep1", "a")) + post(report("Keep1", "b"), "Connection: close\r\n");
  const std::string answer = exchange(port, two, false);
  EXPECT_EQ(occurrences(answer, "HTTP/1.1 200 OK"), 2u) << answer;
  // HTTP/1.1 keeps the connection unless an answer says "close": only the second one does.
  EXPECT_EQ(occurrences(answer, "Connection: close"), 1u) << answer;
  EXPECT_GT(answer.find("Connection: close"), answer.find("HTTP/1.1 200 OK", 1)) << answer;
  EXPECT_EQ(server.store().count(), 2);
}

TEST_F(RawServer, RequestsPastTheLimitsAreRefusedAndStoreNothing) {
  const std::string head = "POST " + kPath + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + kForm + "\r\n";
  std::string manyHeaders;
  for (int i = 0; i < 150; ++i) manyHeaders += "X-H" + std::to_string(i) + ": 1\r\n";
  const struct Case {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"garbage", "hello there\r\n\r\n", "400"},
      {"HTTP/2", "GET /kx/sessions HTTP/2.0\r\n\r\n", "505"},
      {"request line too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "414"},
      {"too many headers", head + manyHeaders + "Content-Length: 0\r\n\r\n", "431"},
      {"headers too large", head + "X-Big: " + std::string(70000, 'b') + "\r\n\r\n", "431"},
      {"chunked body", head + "Transfer-Encoding: chunked\r\n\r\n5\r\nid=AB\r\n0\r\n\r\n", "501"},
      {"bad length", head + "Content-Length: 12x\r\n\r\n", "400"},
      {"two lengths", head + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "400"},
      {"body too large", head + "Content-Length: 2000000\r\n\r\n" + std::string(2000000, 'a'), "413"},
      {"header without a colon", head + "Broken header\r\n\r\n", "400"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string answer = exchange(port, k.request, true);
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + k.status + " ", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  }
  EXPECT_EQ(server.store().count(), 0);
  // A request cut short ends with the connection and stores nothing either; so do empty lines
  // alone, which a server ignores before a request line.
  EXPECT_EQ(exchange(port, post(report("Cut1")).substr(0, 150), true), "");
  EXPECT_EQ(exchange(port, "\r\n\r\n", true), "");
  EXPECT_EQ(server.store().count(), 0);
}

TEST_F(RawServer, AStopClosesIdleConnectionsAndEndsTheServer) {
  // Two clients hold idle keep-alive connections; the stop does not wait for them to go.
  httplib::Client a("127.0.0.1", port), b("127.0.0.1", port);
  a.set_keep_alive(true);
  b.set_keep_alive(true);
  ASSERT_TRUE(a.Get("/kx/sessions"));
  ASSERT_TRUE(b.Get("/kx/sessions"));
  server.stop();
  httplib::Client late("127.0.0.1", port);
  late.set_connection_timeout(2);
  for (int i = 0; i < 500 && late.Get("/kx/sessions"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(late.Get("/kx/sessions")) << "still answering after stop()";
}

bool integrityOk(const std::string& db, std::string& why) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    why = "cannot open";
    sqlite3_close(h);
    return false;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) why += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(h);
  return why == "ok";
}

TEST(StatdAbuse, AKillUnderALoadOf32ClientsLosesNoAcknowledgedReport) {
  constexpr int kClients = 32;
  constexpr int kKillAfter = 1200;  // acknowledged reports before the SIGKILL
  const std::string db = tempDb();
  auto statd = std::make_unique<StatdProcess>(std::vector<std::string>{"--port", "0", "--db", db});
  ASSERT_GT(statd->pid, 0);
  const int port = portOf(statd->readLine());
  ASSERT_GT(port, 0);

  std::mutex m;
  std::set<std::pair<std::string, std::string>> acknowledged;
  std::atomic<int> acks{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t) {
    clients.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", port);
      c.set_connection_timeout(5);
      c.set_read_timeout(10);
      for (int i = 0; !killed; ++i) {
        const std::string id = "load" + std::to_string(t);
        auto r = c.Post(kPath, report(id, std::to_string(i)), kForm);
        if (!r) break;  // the server is gone
        if (r->status != 200) continue;
        std::lock_guard<std::mutex> lock(m);
        acknowledged.emplace(id, std::to_string(i));
        ++acks;
      }
    });
  }
  while (acks < kKillAfter) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(kill(statd->pid, SIGKILL), 0);
  killed = true;
  for (auto& th : clients) th.join();
  statd.reset();

  // Started again on the same file: it opens what the killed one left and goes on storing.
  StatdProcess again({"--port", "0", "--db", db});
  const int port2 = portOf(again.readLine());
  ASSERT_GT(port2, 0);
  httplib::Client c("127.0.0.1", port2);
  c.set_connection_timeout(5);
  auto r = c.Post(kPath, report("after", "1"), kForm);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  ASSERT_EQ(kill(again.pid, SIGTERM), 0);
  ASSERT_TRUE(again.waitExit());

  std::string why;
  EXPECT_TRUE(integrityOk(db, why)) << why;
  auto store = openReportStore(db);
  std::map<std::pair<std::string, std::string>, int> stored;
  for (const auto& row : store->all()) ++stored[{row.id, row.debug}];
  for (const auto& [key, n] : stored) EXPECT_EQ(n, 1) << key.first << " " << key.second << " stored " << n << " times";
  std::size_t lost = 0;
  for (const auto& key : acknowledged) lost += stored.count(key) == 0 ? 1 : 0;
  EXPECT_EQ(lost, 0u) << "of " << acknowledged.size() << " acknowledged reports";
  EXPECT_EQ(stored.count({"after", "1"}), 1u);
}

}  // namespace
}  // namespace korvex::statd
