// Fuzz target: korvex-statd's route handlers, given a fuzzed method, path, Content-Type, Cookie
// and body in a well-formed request, or a fuzzed session id or page and sort for the dashboard's
// JSON (one server for the whole run, on a free loopback port and a temporary database). A report
// is stored exactly when the answer is 200, a refusal stores nothing, nothing answers 500, and the
// server goes on answering.
#include <fuzzer/FuzzedDataProvider.h>
#include <httplib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "statd/stat_server.h"

namespace {

using korvex::statd::StatServer;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "statd routes fuzz: %s\n", what);
    std::abort();
  }
}

// Every byte but the unreserved ones as %XX, as a browser's encodeURIComponent does.
std::string percentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    if (std::isalnum(ch) != 0 || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

StatServer& server() {
  static StatServer* s = [] {
    const std::string db = "/tmp/korvex_fuzz_statd_routes_" + std::to_string(::getpid()) + ".db";
    auto* made = new StatServer({.bind = "127.0.0.1", .port = 0, .db = db, .currentVersion = "v 1"});
    made->start();
    return made;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StatServer& s = server();
  FuzzedDataProvider in(data, size);
  const int route = in.ConsumeIntegralInRange(0, 5);
  const std::string contentType =
      in.ConsumeBool() ? "application/x-www-form-urlencoded" : in.ConsumeRandomLengthString(64);
  const std::string cookie = in.ConsumeRandomLengthString(64);
  const std::string body = in.ConsumeRemainingBytesAsString();

  httplib::Client c("127.0.0.1", s.port());
  c.set_connection_timeout(5);
  c.set_read_timeout(10);
  httplib::Headers headers;
  if (!cookie.empty()) headers.emplace("Cookie", cookie);
  const std::int64_t before = s.store().count();
  httplib::Result r =
      route <= 1   ? c.Post("/kx/gr17tramniUTF.php", headers, body, contentType)
      : route == 2 ? c.Get("/kx/sessions", headers)
      : route == 3 ? c.Post("/kx/" + std::to_string(body.size()), headers, body, contentType)
      : route == 4
          ? c.Get("/api/sessions/" + percentEncoded(body), headers)
          : c.Get("/api/sessions?page=" + percentEncoded(contentType) + "&sort=" + percentEncoded(body),
                  headers);
  // A header value with a line break or NUL is refused by the client itself.
  if (!r) return 0;
  check(r->status != 500, "a request answered 500");
  const std::int64_t after = s.store().count();
  if (route <= 1) {
    check(after == before + (r->status == 200 ? 1 : 0), "a report stored though refused, or lost though accepted");
    if (r->status == 200) {
      check(r->body == "v 1", "an accepted report is not answered with the version");
      check(std::holds_alternative<korvex::statd::ReportForm>(korvex::statd::parseReportForm(body)),
            "the server accepted a form its own check refuses");
    }
  } else {
    check(after == before, "a request that is not a report stored something");
  }
  auto alive = c.Get("/kx/sessions");
  check(alive && alive->status == 200, "the server stopped answering");
  auto wheel = c.Get("/api/wheel");
  check(wheel && wheel->status == 200, "the dashboard stopped answering");
  return 0;
}
