// The statistics server's address as a user gives it: what is accepted, how it is normalised, what
// is refused with which reason, and which source wins.
#include <gtest/gtest.h>

#include <string>

#include "report/server_address.h"

namespace korvex::report {
namespace {

TEST(ServerAddress, AcceptsHttpAndHttpsUrlsWithoutTheirTrailingSlash) {
  struct Case {
    const char* given;
    const char* base;
  };
  for (const Case& c : {Case{"http://127.0.0.1:8017", "http://127.0.0.1:8017"},
                        Case{"http://127.0.0.1:40123/", "http://127.0.0.1:40123"},
                        Case{"HTTPS://stats.example.org//", "HTTPS://stats.example.org"},
                        Case{"https://[::1]:9000/korvex/", "https://[::1]:9000/korvex"},
                        Case{"http://user@localhost:1", "http://user@localhost:1"}}) {
    const ServerAddress a = parseServerAddress(c.given);
    EXPECT_TRUE(a.ok()) << c.given << ": " << a.error;
    EXPECT_EQ(a.base, c.base) << c.given;
  }
}

// A refused address must leave base empty and put the reason in error. The reason is matched as a
// substring, so the wording around it may change without breaking a row.
TEST(ServerAddress, RefusesEverythingElseSayingWhy) {
  struct Case {
    const char* given;
    const char* reason;
  };
  for (const Case& c : {Case{"", "only http:// and https://"}, Case{"127.0.0.1:8017", "only http:// and https://"},
                        Case{"ftp://127.0.0.1", "only http:// and https://"},
                        Case{"file:///etc/passwd", "only http:// and https://"},
                        Case{"http://", "no host"}, Case{"https:///kx", "no host"}, Case{"http://:8017", "no host"},
                        Case{"http://a b", "spaces or control"}, Case{"http://host\n", "spaces or control"},
                        Case{"http://host/?x=1", "query or fragment"}, Case{"http://host#top", "query or fragment"}}) {
    const ServerAddress a = parseServerAddress(c.given);
    EXPECT_FALSE(a.ok()) << c.given;
    EXPECT_TRUE(a.base.empty()) << c.given;
    EXPECT_NE(a.error.find(c.reason), std::string::npos) << c.given << ": " << a.error;
  }
}

// The arguments run from the strongest source to the weakest, and nullptr means the source was not
// given. An empty environment value counts as not given too.
TEST(ServerAddress, TheCommandLineWinsOverTheEnvironmentWhichWinsOverTheBuild) {
  const char* built = "http://127.0.0.1:8017";
  EXPECT_EQ(chooseServerAddress("http://a:1", "http://b:2", built).base, "http://a:1");
  EXPECT_EQ(chooseServerAddress(nullptr, "http://b:2/", built).base, "http://b:2");
  EXPECT_EQ(chooseServerAddress(nullptr, "", built).base, built);
  EXPECT_EQ(chooseServerAddress(nullptr, nullptr, built).base, built);
  // A bad environment value is reported, not skipped in favour of the valid built-in address.
  const ServerAddress bad = chooseServerAddress(nullptr, "gopher://b", built);
  EXPECT_FALSE(bad.ok());
  // rfind with position 0 can match only at the very start, so the error has to begin with the
  // variable's name.
  EXPECT_EQ(bad.error.rfind("KORVEX_SERVER: ", 0), 0u) << bad.error;
  EXPECT_FALSE(chooseServerAddress("", "http://b:2", built).ok()) << "an empty --server is a mistake, not a default";
}

}  // namespace
}  // namespace korvex::report
