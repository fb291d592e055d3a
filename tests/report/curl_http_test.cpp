// The libcurl HTTP port against a scripted loopback server: the form's encoding, the accept header,
// cookies within a run, HTTP errors, refused connections, time-outs and odd bodies.
#include <gtest/gtest.h>

#include "platform/http.h"
#include "scripted_server.h"

namespace korvex::platform {
namespace {

using namespace std::chrono_literals;
using korvex::testing::ScriptedServer;

// Drives the libcurl port by its three calls: startPost takes a post and returns a ticket, pump
// moves transfers forward, and take hands over the reply once there is one. This helper loops over
// the last two until its post ends; running out of rounds records a failure and returns a default
// reply. The tests compare that reply with what a loopback server was scripted to send, and the
// request the server recorded with what was posted.
HttpReply postAndWait(HttpPort& port, HttpPost post) {
  const HttpTicket t = port.startPost(std::move(post));
  for (int i = 0; i < 2000; ++i) {  // bounded: 2000 × 10 ms
    port.pump(10ms);
    if (auto r = port.take(t)) return *r;
  }
  ADD_FAILURE() << "the post never ended";
  return {};
}

HttpPost simplePost(const std::string& base, Form form = {{"a", "1"}}) {
  return {.url = base + "/kx/gr17tramniUTF.php", .form = std::move(form), .headers = {}};
}

TEST(CurlHttp, EncodesTheFormSoEveryValueArrivesIntact) {
  ScriptedServer server([](const auto&, auto& res) { res.set_content("fine", "text/plain"); });
  // Mixes the characters that have a meaning in a form body (&, =, +, %) with a space, quotes, a
  // line break and multi-byte text.
  const std::string tricky = "a&b=c+d%e 100% ✅ 😀 \"'<>\n";
  // The third field has reserved characters in its name, since names need encoding as much as
  // values do.
  const Form form = {{"id", "X1"}, {"debug", tricky}, {"e&=", "+"}};
  auto http = makeCurlHttp();
  const HttpReply r = postAndWait(*http, {.url = server.base() + "/kx/gr17tramniUTF.php",
                                          .form = form,
                                          .headers = {"Accept: text/html,application/xhtml+xml,"
                                                      "application/xml;q=0.9,*/*;q=0.8"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, "fine");
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, encodeFormCurl(form));
  // A space must travel as %20 and a plus as %2B: "c+d%e 100%" becomes c%2Bd%25e%20100%25. A raw
  // plus would be read back as a space.
  EXPECT_EQ(seen[0].body.find_first_of(" +\n\"'<>"), std::string::npos) << seen[0].body;
  EXPECT_NE(seen[0].body.find("debug=a%26b%3Dc%2Bd%25e%20100%25%20%E2%9C%85%20%F0%9F%98%80"), std::string::npos)
      << seen[0].body;
  EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].accept, "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  ASSERT_EQ(seen[0].params.count("debug"), 1u);
  EXPECT_EQ(seen[0].params.find("debug")->second, tricky);
  EXPECT_EQ(seen[0].params.find("e&=")->second, "+");
}

TEST(CurlHttp, KeepsCookiesForTheRunAndSendsThemBack) {
  ScriptedServer server([](const httplib::Request& req, httplib::Response& res) {
    // Set only when the request brings no cookie, so the one seen on the second request must have
    // been kept by the port.
    if (!req.has_header("Cookie")) res.set_header("Set-Cookie", "kxsid=0123abcd; Path=/");
    res.set_content("ok", "text/plain");
  });
  auto http = makeCurlHttp();
  ASSERT_TRUE(postAndWait(*http, simplePost(server.base())).ok);
  ASSERT_TRUE(postAndWait(*http, simplePost(server.base())).ok);
  auto other = makeCurlHttp();  // another run knows nothing of them
  ASSERT_TRUE(postAndWait(*other, simplePost(server.base())).ok);
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].cookie, "");
  EXPECT_EQ(seen[1].cookie, "kxsid=0123abcd");
  EXPECT_EQ(seen[2].cookie, "");
}

TEST(CurlHttp, FailuresOfEveryKindComeBackAsAFailedReply) {
  ScriptedServer error500([](const auto&, auto& res) {
    res.status = 500;
    // The body is a version that would pass, so the empty body checked below shows that the status
    // alone decides.
    res.set_content("v 17.4.2021-Qm7tW2p", "text/plain");
  });
  // The handler needs the server it belongs to, which does not exist yet while its own constructor
  // argument is built. The pointer is captured by reference and filled in before the first
  // request.
  ScriptedServer* self = nullptr;
  ScriptedServer hang([&self](const auto&, auto& res) {
    self->stall();  // answers only when the test lets it, long after the client's time-out
    res.set_content("too late", "text/plain");
  });
  self = &hang;

  auto http = makeCurlHttp({.connect = 300ms, .total = 300ms});
  const HttpReply e = postAndWait(*http, simplePost(error500.base()));
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.status, 500);
  EXPECT_EQ(e.body, "") << "an error status hands over no body";

  const HttpReply refused =
      postAndWait(*http, simplePost("http://127.0.0.1:" + std::to_string(korvex::testing::closedPort())));
  EXPECT_FALSE(refused.ok);
  // Nothing answered, so there is no HTTP status, only the error text.
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());

  const HttpReply late = postAndWait(*http, simplePost(hang.base()));
  // The handler is still held in stall; this lets it go on before the server goes out of scope.
  hang.release();
  EXPECT_FALSE(late.ok);
  // Leaves out the first letter so that both "Timed out" and "timed out" match.
  EXPECT_NE(late.error.find("imed out"), std::string::npos) << late.error;

  const HttpReply bad = postAndWait(*http, simplePost("ftp://127.0.0.1:1/"));
  EXPECT_FALSE(bad.ok) << "only http and https";
}

TEST(CurlHttp, HandsOverAnyBodyByteForByteAndRefusesAHugeOne) {
  // The explicit length keeps the NUL bytes at both ends; without it the string would be empty.
  const std::string garbage("\x00\xff\xfe\x01\x80garbage\r\n\x00", 15);
  ScriptedServer server([&](const httplib::Request& req, httplib::Response& res) {
    if (req.body.find("huge") != std::string::npos) {
      // 2 << 20 is 2097152 bytes. The port must fail such a reply and hand over no part of it.
      res.set_content(std::string(2 << 20, 'x'), "text/plain");
    } else {
      res.set_content(garbage, "application/octet-stream");
    }
  });
  auto http = makeCurlHttp();
  const HttpReply r = postAndWait(*http, simplePost(server.base()));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.body, garbage);
  const HttpReply huge = postAndWait(*http, simplePost(server.base(), {{"huge", "1"}}));
  EXPECT_FALSE(huge.ok);
  EXPECT_TRUE(huge.body.empty());
}

TEST(CurlHttp, PostsInFlightTogetherEndIndependently) {
  // Echoes the request body, so each reply shows which post it belongs to.
  ScriptedServer server([](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
  auto http = makeCurlHttp();
  const HttpTicket a = http->startPost(simplePost(server.base(), {{"n", "a"}}));
  const HttpTicket b = http->startPost(simplePost(server.base(), {{"n", "b"}}));
  std::optional<HttpReply> ra, rb;
  for (int i = 0; i < 2000 && !(ra && rb); ++i) {
    http->pump(10ms);
    // Asked only until the reply is there, because a second take would replace it with a failed
    // one.
    if (!ra) ra = http->take(a);
    if (!rb) rb = http->take(b);
  }
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->body, "n=a");
  EXPECT_EQ(rb->body, "n=b");
  // A used ticket yields a failed reply, not an empty optional, so a loop waiting on it would
  // still end.
  EXPECT_FALSE(http->take(a)->ok) << "a ticket is forgotten once taken";
}

}  // namespace
}  // namespace korvex::platform
