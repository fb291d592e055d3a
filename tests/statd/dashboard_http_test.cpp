// The dashboard over HTTP: its page and files, the headers that keep the page to its own scripts,
// and who may read it: open to this machine on 127.0.0.1, with the token elsewhere, off without one.
// The report route answers whoever sends a report, whatever the dashboard's access.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "statd/dashboard/dashboard_access.h"
#include "statd/dashboard/web_assets.h"
#include "statd/stat_server.h"
#include "statd_support.h"

namespace korvex::statd {
namespace {

constexpr const char* kToken = "k7Qm2pX9-wT4_zR8.vN1";

struct Dashboard {
  StatServer server;
  Dashboard(const std::string& bind, std::optional<std::string> token)
      : server(StatOptions{.bind = bind, .port = 0, .db = tempDb(), .dashboardToken = std::move(token)}) {
    server.start();
  }
  httplib::Client client(const std::string& host = "127.0.0.1") const {
    httplib::Client c(host, server.port());
    c.set_connection_timeout(5);
    return c;
  }
  int postReport(const std::string& host = "127.0.0.1") const {
    auto r = client(host).Post("/kx/gr17tramniUTF.php", report("R1"), "application/x-www-form-urlencoded");
    return r ? r->status : -1;
  }
};

TEST(DashboardHttp, ThePageAndItsFilesComeFromTheProgramUnderAStrictPolicy) {
  Dashboard d("127.0.0.1", std::nullopt);
  auto c = d.client();
  for (const char* path : {"/", "/dashboard"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(r->body, std::string(findWebAsset("index.html")->body));
    const std::string policy = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  ASSERT_FALSE(webAssets().empty());
  for (const WebAsset& asset : webAssets()) {
    if (asset.name == "index.html") continue;
    auto r = c.Get("/assets/" + std::string(asset.name));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << asset.name;
    EXPECT_EQ(r->body, std::string(asset.body)) << asset.name;
    EXPECT_EQ(r->get_header_value("Content-Type"), std::string(asset.contentType));
  }
  EXPECT_NE(findWebAsset("uPlot.iife.min.js"), nullptr) << "the chart library is built in";
  for (const char* path : {"/assets/none.js", "/assets/", "/assets/../stat_server.cpp", "/api/nothing"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
  }
}

TEST(DashboardHttp, TheApiAnswersJsonAndRefusesBadArgumentsAndForeignHosts) {
  Dashboard d("127.0.0.1", std::nullopt);
  ASSERT_EQ(d.postReport(), 200);
  auto c = d.client();
  auto r = c.Get("/api/sessions?page=1&sort=-spins");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  const auto answer = nlohmann::json::parse(r->body);
  EXPECT_EQ(answer["sessions"][0]["id"], "R1");
  EXPECT_EQ(answer["sort"], "-spins");

  // The id percent-encoded, as the page's encodeURIComponent sends it.
  r = c.Get("/api/sessions/R1");
  ASSERT_TRUE(r);
  EXPECT_EQ(nlohmann::json::parse(r->body)["results"], nlohmann::json({17, 0}));
  r = c.Get("/api/sessions/%3Cimg%20src%3Dx%3E");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(nlohmann::json::parse(r->body)["error"], "no such session");

  for (const char* bad : {"/api/sessions?page=0", "/api/sessions?page=x", "/api/sessions?page=99999999999",
                          "/api/sessions?sort=name", "/api/sessions?sort=-time%3B"}) {
    r = c.Get(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_TRUE(nlohmann::json::parse(r->body).contains("error")) << bad;
  }

  // A page elsewhere that points its own host name at 127.0.0.1 does not get to read it.
  for (const auto& [host, status] :
       std::vector<std::pair<std::string, int>>{{"evil.example", 403},
                                                {"evil.example:8017", 403},
                                                {"localhost:1", 200},
                                                {"LOCALHOST", 200},
                                                {"[::1]:8017", 200},
                                                {"127.0.0.1.evil.example", 403}}) {
    r = c.Get("/api/wheel", {{"Host", host}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << host;
  }
}

TEST(DashboardHttp, WithATokenOnlyItsHoldersReadTheDashboard) {
  Dashboard d("127.0.0.1", std::string(kToken));
  auto c = d.client();
  const std::string bearer = std::string("Bearer ") + kToken;
  const std::string cookie = std::string(kDashboardCookie) + "=" + kToken;
  struct Case {
    const char* path;
    httplib::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"/api/sessions", {}, 401},
      {"/api/wheel", {}, 401},
      {"/", {}, 401},
      {"/assets/dashboard.js", {}, 401},
      {"/api/sessions", {{"Authorization", "Bearer wrong-token-wrong-token"}}, 401},
      {"/api/sessions", {{"Authorization", std::string("Bearer ") + kToken + "x"}}, 401},
      {"/api/sessions", {{"Authorization", std::string("Basic ") + kToken}}, 401},
      {"/api/sessions", {{"Authorization", bearer}}, 200},
      {"/api/wheel", {{"Cookie", "a=b; " + cookie}}, 200},
      {"/", {{"Cookie", cookie}}, 200},
  };
  for (const Case& k : cases) {
    auto r = c.Get(k.path, k.headers);
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, k.status) << k.path << " " << (k.headers.empty() ? "" : k.headers.begin()->second);
    if (k.status == 401) {
      EXPECT_NE(r->get_header_value("WWW-Authenticate").find("Bearer"), std::string::npos);
    }
  }

  // Opening /?token= once gives the browser the cookie and takes the token out of the address.
  auto r = c.Get(std::string("/?token=") + kToken);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/");
  const std::string set = r->get_header_value("Set-Cookie");
  EXPECT_EQ(set.rfind(cookie + ";", 0), 0u) << set;
  EXPECT_NE(set.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
  r = c.Get("/?token=guess-guess-guess-guess");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_TRUE(r->get_header_value("Set-Cookie").empty());

  EXPECT_EQ(d.postReport(), 200) << "reports need no token";
}

// A team's server (127.0.0.2 standing for its network address) with a token as the deploy guide
// makes it, base64 with + / and =: every read of stored data needs it, /kx/sessions included, and
// the token pasted into the address as it is opens the dashboard.
TEST(DashboardHttp, OnATeamsAddressEveryReadOfStoredDataNeedsTheTokenWhateverBase64CharactersItHas) {
  const std::string token = "q7Zk+/Xm2pR8wT4+n/fh=";
  Dashboard d("127.0.0.2", token);
  ASSERT_EQ(d.postReport("127.0.0.2"), 200) << "reports need no token";
  auto c = d.client("127.0.0.2");
  const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
  for (const char* path : {"/kx/sessions", "/api/sessions", "/api/wheel", "/", "/assets/dashboard.js"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 401) << path;
    r = c.Get(path, bearer);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
  }
  auto r = c.Get("/kx/sessions", bearer);
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find("\"R1\""), std::string::npos) << r->body;

  // As a browser sends it when the admin pastes the raw token, and percent-encoded.
  c.set_url_encode(false);
  for (const std::string& query : {token, std::string("q7Zk%2B%2FXm2pR8wT4%2Bn%2Ffh%3D")}) {
    r = c.Get("/?token=" + query);
    ASSERT_TRUE(r) << query;
    EXPECT_EQ(r->status, 303) << query << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Set-Cookie").rfind(std::string(kDashboardCookie) + "=" + token + ";", 0),
              0u)
        << r->get_header_value("Set-Cookie");
  }
  r = c.Get("/?token=q7Zk+/Xm2pR8wT4+n/fh");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401) << "a token one character short";
  // The refusal's own advice works: it names /?token=.
  r = c.Get("/");
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find("/?token="), std::string::npos) << r->body;
}

TEST(DashboardHttp, OffALoopbackAddressWithoutATokenTheDashboardIsOffAndReportsStillGoIn) {
  Dashboard d("127.0.0.2", std::nullopt);
  auto c = d.client("127.0.0.2");
  for (const char* path : {"/", "/api/sessions", "/api/wheel", "/assets/dashboard.js", "/kx/sessions"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_NE(r->body.find("the dashboard is off"), std::string::npos) << r->body;
  }
  EXPECT_EQ(d.postReport("127.0.0.2"), 200);
}

TEST(DashboardAccessFile, TheTokenFileIsOneLineOfEnoughPlainCharactersAndItsContentIsNeverShown) {
  const std::string path = ::testing::TempDir() + "korvex_dashboard_token_" + std::to_string(::getpid());
  struct Case {
    std::string content;
    std::optional<std::string> token;
  };
  const std::vector<Case> cases = {
      {"abcdefghijklmnop", "abcdefghijklmnop"},
      {"  q7Zk+/=-._~Q7zK9x \r\nsecond line\n", "q7Zk+/=-._~Q7zK9x"},
      {"short-secret\n", std::nullopt},
      {"has a blank inside it\n", std::nullopt},
      {"semi;colon;secret;value\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& k : cases) {
    std::ofstream(path, std::ios::binary) << k.content;
    try {
      EXPECT_EQ(readDashboardToken(path), k.token.value_or("(refused)")) << k.content;
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(k.token) << e.what();
      const std::string message = e.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      if (!k.content.empty()) {
        EXPECT_EQ(message.find(k.content.substr(0, 5)), std::string::npos) << message;
      }
    }
  }
  std::filesystem::remove(path);
  EXPECT_THROW(readDashboardToken(path), std::runtime_error);
}

TEST(DashboardAccessFile, TheServerSaysAtStartWhereTheDashboardIsOrWhyItIsOff) {
  const std::string db = tempDb();
  {
    StatdProcess p({"--port", "0", "--bind", "127.0.0.2", "--db", db});
    p.readLine();
    EXPECT_NE(p.readLine().find("dashboard off: bound to 127.0.0.2"), std::string::npos);
  }
  {
    StatdProcess p({"--port", "0", "--db", db});
    p.readLine();
    EXPECT_NE(p.readLine().find("dashboard at http://127.0.0.1:"), std::string::npos);
  }
  const std::string file = db + ".token";
  std::ofstream(file) << "tooshort\n";
  StatdProcess p({"--port", "0", "--db", db, "--dashboard-token-file", file});
  const std::string line = p.readLine();
  EXPECT_NE(line.find("must hold one line of at least 16"), std::string::npos) << line;
  EXPECT_EQ(line.find("tooshort"), std::string::npos) << line;
  const auto status = p.waitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 2);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace korvex::statd
