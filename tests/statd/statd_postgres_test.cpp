// The real binary on PostgreSQL: two korvex-statd sharing one database under a load of 16
// clients, one of them killed under that load, and the PostgreSQL server stopped for a few
// seconds under load and started again.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "postgres_server.h"
#include "statd/store/report_store.h"
#include "statd_support.h"

namespace korvex::statd {
namespace {

const std::string kPath = "/kx/gr17tramniUTF.php";
const char* kForm = "application/x-www-form-urlencoded";

// The port the binary names on its first line ("listening on http://ADDR:PORT, database ..."); -1
// when the line is something else.
int portOf(const std::string& line) {
  const auto database = line.find(", database");
  const auto colon = database == std::string::npos ? std::string::npos : line.rfind(':', database);
  return colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 1);
}

// All the process writes on standard error from here until it ends.
std::string restOf(const StatdProcess& p) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(p.err, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Clients posting reports, each report with a key of its own (id: the client, debug: its
// number), in turn to each server still answering; what each answer was is recorded.
struct Load {
  std::vector<int> ports;
  std::atomic<bool> stop{false};
  std::atomic<int> acks{0};
  std::atomic<int> retries{0};  // 503 with the retry marker and Retry-After
  std::atomic<int> otherAnswers{0};
  std::mutex m;
  std::string firstOther;  // the status and body of the first other answer
  std::set<std::pair<std::string, std::string>> acknowledged;
  std::vector<std::thread> threads;

  void start(int clients, int perClient) {
    for (int t = 0; t < clients; ++t) {
      threads.emplace_back([this, t, perClient] {
        std::vector<std::unique_ptr<httplib::Client>> cs;
        std::vector<bool> alive(ports.size(), true);
        for (int port : ports) {
          cs.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
          cs.back()->set_connection_timeout(5);
          cs.back()->set_read_timeout(20);
        }
        const std::string id = "client" + std::to_string(t);
        for (int i = 0; !stop && (perClient == 0 || i < perClient); ++i) {
          std::size_t k = static_cast<std::size_t>(i) % ports.size();
          for (std::size_t tries = 0; !alive[k] && tries < ports.size(); ++tries) k = (k + 1) % ports.size();
          if (!alive[k]) return;
          const std::string key = std::to_string(i);
          auto r = cs[k]->Post(kPath, report(id, key), kForm);
          if (!r) {
            alive[k] = false;  // that server is gone
          } else if (r->status == 200) {
            std::lock_guard lock(m);
            acknowledged.emplace(id, key);
            ++acks;
          } else if (r->status == 503 && r->body == "500SIE" && r->get_header_value("Retry-After") == "5") {
            ++retries;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          } else {
            std::lock_guard lock(m);
            if (otherAnswers++ == 0) firstOther = std::to_string(r->status) + " " + r->body;
          }
        }
      });
    }
  }
  void join() {
    for (auto& t : threads) t.join();
    threads.clear();
  }
};

// Every acknowledged report is stored, and no report twice.
void expectEachAcknowledgedStoredOnce(const std::string& uri, const Load& load) {
  std::map<std::pair<std::string, std::string>, int> stored;
  for (const auto& row : openReportStore(uri)->all()) ++stored[{row.id, row.debug}];
  for (const auto& [key, n] : stored)
    EXPECT_EQ(n, 1) << key.first << " " << key.second << " stored " << n << " times";
  std::size_t lost = 0;
  for (const auto& key : load.acknowledged) lost += stored.count(key) == 0 ? 1 : 0;
  EXPECT_EQ(lost, 0u) << "of " << load.acknowledged.size() << " acknowledged reports";
}

struct TwoServers : ::testing::Test {
  std::string uri;
  std::unique_ptr<StatdProcess> a, b;
  int portA = -1, portB = -1;
  std::string firstLineA;

  void SetUp() override {
    KX_NEED_POSTGRES(pg);
    uri = pg->freshDatabase();
    // The first one is given a password (trust authentication takes any): it never shows.
    std::string withPassword = uri;
    withPassword.replace(withPassword.find("postgres@"), 9, "postgres:s3cr3t@");
    a = std::make_unique<StatdProcess>(std::vector<std::string>{"--port", "0", "--db", withPassword});
    b = std::make_unique<StatdProcess>(std::vector<std::string>{"--port", "0", "--db", uri});
    firstLineA = a->readLine();
    const std::string firstLineB = b->readLine();
    portA = portOf(firstLineA);
    portB = portOf(firstLineB);
    ASSERT_GT(portA, 0) << firstLineA;
    ASSERT_GT(portB, 0) << firstLineB;
  }
};

TEST_F(TwoServers, SixteenClientsOnBothStoreEveryReportExactlyOnce) {
  EXPECT_EQ(firstLineA.find("s3cr3t"), std::string::npos) << firstLineA;
  EXPECT_NE(firstLineA.find(", database postgresql://postgres@127.0.0.1:"), std::string::npos) << firstLineA;

  Load load;
  load.ports = {portA, portB};
  load.start(16, 500);
  load.join();
  EXPECT_EQ(load.acks.load(), 8000);
  EXPECT_EQ(load.retries.load() + load.otherAnswers.load(), 0) << load.firstOther;
  auto store = openReportStore(uri);
  EXPECT_EQ(store->count(), 8000);
  expectEachAcknowledgedStoredOnce(uri, load);
  const auto sessions = store->sessions();
  ASSERT_EQ(sessions.size(), 16u);
  for (const auto& s : sessions) EXPECT_EQ(s.reports, 500) << s.id;
}

TEST_F(TwoServers, AKillOfOneUnderLoadLosesNoAcknowledgedReport) {
  Load load;
  load.ports = {portA, portB};
  load.start(16, 0);
  while (load.acks < 1500) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(kill(a->pid, SIGKILL), 0);
  const int atKill = load.acks;
  while (load.acks < atKill + 1500) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  load.stop = true;
  load.join();
  expectEachAcknowledgedStoredOnce(uri, load);
  // The survivor went on storing for every client.
  httplib::Client c("127.0.0.1", portB);
  auto r = c.Post(kPath, report("after", "1"), kForm);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(TwoServers, AnOutageOfTheDatabaseIsAnsweredWithTheRetryMarkerAndEndsByItself) {
  KX_NEED_POSTGRES(pg);
  Load load;
  load.ports = {portA, portB};
  load.start(8, 0);
  while (load.acks < 300) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  pg->stop();
  const int beforeOutage = load.acks;
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const int duringOutage = load.acks - beforeOutage;
  const int retriesDuring = load.retries;
  pg->start();
  const int atStart = load.acks;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (load.acks < atStart + 600 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  load.stop = true;
  load.join();

  EXPECT_EQ(duringOutage, 0) << "acknowledged while the database was down";
  EXPECT_GT(retriesDuring, 0) << "no client got the retry marker";
  EXPECT_GE(load.acks.load(), atStart + 600) << "the servers did not come back by themselves";
  EXPECT_EQ(load.otherAnswers.load(), 0) << load.firstOther;
  expectEachAcknowledgedStoredOnce(uri, load);

  for (StatdProcess* p : {a.get(), b.get()}) {
    ASSERT_EQ(kill(p->pid, SIGTERM), 0);
    ASSERT_TRUE(p->waitExit());
    const std::string log = restOf(*p);
    EXPECT_EQ(occurrences(log, "database unreachable: "), 1u) << log;
    EXPECT_EQ(occurrences(log, "reports are answered with the retry marker until it is back"), 1u) << log;
    EXPECT_EQ(occurrences(log, "database reachable again"), 1u) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace korvex::statd
