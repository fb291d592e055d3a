/*
 * Checks posted reports, stores them and serves the per-session figures, keeping track of database
 * outages as it goes. A POST body passes through parseReportForm, gets the caller's session cookie
 * or a new one, and goes to the store; a bad form ends in 400, an unreachable database in 503.
 * Store calls take a number before they begin, and storeAnswered compares these numbers under a
 * mutex to log each change of state. The routes are installed while constructing, before bind()
 * and run(), and stop() may come from another thread.
 */
#include "stat_server.h"


#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "report/report_form.h"
#include "statd/store/utf8_text.h"
#include "utc_time.h"

namespace korvex::statd {

namespace {

// Serves twice in parseReportForm: names outside it are dropped, and each name in it must be
// present. Its order decides which missing field is reported first.
constexpr std::array<std::string_view, 9> kFields = {"id",     "stat",  "start", "min", "max",
                                                     "finish", "graph", "debug", "ver"};

// Gives -1 for anything but a hex digit, so callers test the sign before using the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; anything else malformed is refused.
bool decodeFormPart(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the part: "%41" has size 3 and passes at i = 0 (2 < 3), giving
      // "A", while "%4" is refused.
      if (i + 2 >= in.size()) return false;
      const int hi = hexValue(in[i + 1]);
      const int lo = hexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// count as below 32.
bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
  });
}

// The whole text must be the number: from_chars takes no leading blank or "+", and stopping short
// of the end is a refusal. The longest 64-bit value, "-9223372036854775808", has 20 characters,
// hence the size limit.
std::optional<std::int64_t> parseInt(std::string_view s, std::int64_t lo, std::int64_t hi) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// "n>n>...n>" with each n an integer in [lo, hi]; empty is a valid list.
bool isChain(std::string_view s, std::int64_t lo, std::int64_t hi) {
  while (!s.empty()) {
    // Each number needs its own ">": "5>12>" passes, "5>12" fails at the 12, and ">" alone fails
    // because parseInt refuses an empty piece.
    const std::size_t gt = s.find('>');
    if (gt == std::string_view::npos || !parseInt(s.substr(0, gt), lo, hi)) return false;
    s.remove_prefix(gt + 1);
  }
  return true;
}

std::string utcNow() { return utcText(std::chrono::system_clock::now(), UtcPrecision::Milliseconds); }

// Four 32-bit draws of eight digits each make 32 lowercase hex digits, the exact form
// sessionCookie accepts back. Changing the length or the alphabet here means changing it there
// too.
std::string newCookie() {
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = rd();
    for (int k = 0; k < 8; ++k, v >>= 4) s += kHex[v & 15u];
  }
  return s;
}

// Leaves the headers alone, so one set before the call, such as Retry-After, stays in the answer.
void fail(http::Response& res, int status, const std::string& message) {
  res.status = status;
  res.contentType = "text/plain; charset=utf-8";
  res.body = message + "\n";
}

}  // namespace

std::variant<ReportForm, std::string> parseReportForm(std::string_view body) {
  std::map<std::string, std::string, std::less<>> values;
  std::string name, value;
  while (!body.empty()) {
    // Pairs are split before they are decoded, so an escaped "%26" or "%3D" stays part of a name
    // or value. Only the first "=" divides a pair; later ones belong to the value.
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return "bad form: a pair without \"=\"";
    if (!decodeFormPart(pair.substr(0, eq), name) || !decodeFormPart(pair.substr(eq + 1), value)) {
      return "bad form: malformed percent-escape";
    }
    if (std::find(kFields.begin(), kFields.end(), name) == kFields.end()) continue;  // not ours: ignored
    // emplace keeps the first value and reports the second, so a repeated field is an error rather
    // than a silent choice between the two.
    if (!values.emplace(name, value).second) return "bad form: field \"" + name + "\" given twice";
  }
  for (std::string_view f : kFields) {
    if (values.find(f) == values.end()) return "bad report: missing field \"" + std::string(f) + "\"";
  }

  ReportForm r;
  r.id = values["id"];
  // Lengths count decoded bytes, not characters. Refusing control characters also keeps out NUL,
  // for which PostgresStore::add throws; the client gets a 400 here instead of a 500.
  if (r.id.empty() || r.id.size() > 64 || hasControl(r.id) || !isUtf8Text(r.id)) {
    return "bad report: \"id\" must be 1 to 64 bytes of UTF-8 text without control characters";
  }
  r.stat = values["stat"];
  if (!isChain(r.stat, 0, 36)) return "bad report: \"stat\" must be numbers 0 to 36, each followed by \">\"";
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  for (auto [field, target] : {std::pair{"start", &r.start}, std::pair{"min", &r.min},
                               std::pair{"max", &r.max}, std::pair{"finish", &r.finish}}) {
    const auto v = parseInt(values[field], lo, hi);
    if (!v) return "bad report: \"" + std::string(field) + "\" must be a whole number";
    *target = *v;
  }
  r.graph = values["graph"];
  if (!isChain(r.graph, lo, hi)) return "bad report: \"graph\" must be whole numbers, each followed by \">\"";
  // Taken unchecked, whatever bytes it holds; PostgresStore::add replaces what its text columns
  // cannot hold.
  r.debug = values["debug"];
  r.ver = values["ver"];
  if (r.ver.size() > 16 || hasControl(r.ver) || !isUtf8Text(r.ver)) {
    return "bad report: \"ver\" must be at most 16 bytes of UTF-8 text without control characters";
  }
  return r;
}

std::optional<std::string> sessionCookie(std::string_view header) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view part = header.substr(0, semi);
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    // With the name "kxsid" the part must be 38 bytes: 5 for the name, "=" and 32 digits. The size
    // test comes first, as the index after it relies on it. A part that fails is passed over and
    // the search goes on.
    if (part.size() == kCookieName.size() + 33 && part.substr(0, kCookieName.size()) == kCookieName &&
        part[kCookieName.size()] == '=') {
      const std::string_view v = part.substr(kCookieName.size() + 1);
      if (std::all_of(v.begin(), v.end(), [](char c) { return hexValue(c) >= 0 && !(c >= 'A' && c <= 'F'); })) {
        return std::string(v);
      }
    }
  }
  return std::nullopt;
}

// Members are initialised in the order the header declares them, so options_ is filled before the
// store and the dashboard read it. The handlers capture `this`, and http_ is declared after
// store_, so the server is destroyed before the store they use.
StatServer::StatServer(StatOptions options)
    : options_(std::move(options)),
      store_(openReportStore(options_.db)),
      dashboard_(dashboardAccess(options_.bind, options_.dashboardToken)),
      http_(std::make_unique<http::Server>(limits())) {
  routes();
  dashboardRoutes();
}

// The join must come before the members go, since the background thread runs http_. When run() was
// called directly there is no thread to join.
StatServer::~StatServer() {
  stop();
  if (thread_.joinable()) thread_.join();
}

// Static because it is called while http_ is still being made. The body limit is 1 << 20, or
// 1,048,576 bytes.
http::Limits StatServer::limits() {
  http::Limits l;
  l.maxBody = kMaxBody;
  l.timeout = std::chrono::seconds(10);
  return l;
}

void StatServer::routes() {
  http::Server& s = *http_;
  s.setErrorPage([](http::Response& res, int status, const std::string& message) { fail(res, status, message); });

  s.route("POST", "/kx/gr17tramniUTF.php", [this](const http::Request& req, http::Response& res) {
    // A prefix test, so a content type followed by "; charset=utf-8" is accepted too.
    if (req.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
      return fail(res, 400, "bad report: expected an application/x-www-form-urlencoded form");
    }
    auto parsed = parseReportForm(req.body);
    if (auto* why = std::get_if<std::string>(&parsed)) return fail(res, 400, *why);
    ReportForm& f = std::get<ReportForm>(parsed);

    std::optional<std::string> cookie = sessionCookie(req.header("Cookie"));
    if (!cookie) {
      cookie = newCookie();
      // Set before the store is called, so a 503 answer carries the new cookie as well.
      res.setHeader("Set-Cookie", std::string(kCookieName) + "=" + *cookie + "; Path=/; HttpOnly; SameSite=Lax");
    }
    // Numbered before the call begins, which storeAnswered relies on. An exception other than
    // StoreUnavailable skips storeAnswered and leaves the outage state as it was.
    const std::uint64_t call = ++storeCalls_;
    try {
      store_->add(StoredReport{.received_at = utcNow(),
                               .cookie = *cookie,
                               .id = std::move(f.id),
                               .stat = std::move(f.stat),
                               .start = f.start,
                               .min = f.min,
                               .max = f.max,
                               .finish = f.finish,
                               .graph = std::move(f.graph),
                               .debug = std::move(f.debug),
                               .ver = std::move(f.ver)});
    } catch (const StoreUnavailable& e) {
      storeAnswered(call, &e);
      // The client keeps the report and sends it again when it sees the retry marker.
      res.status = 503;
      res.setHeader("Retry-After", "5");
      res.contentType = "text/plain; charset=utf-8";
      // The marker alone, without the newline fail() would add.
      res.body = std::string(report::kRetryMarker);
      return;
    }
    storeAnswered(call, nullptr);
    res.contentType = "text/plain; charset=utf-8";
    res.body = options_.currentVersion;
  });

  // Every session's figures: as open as the dashboard (off loopback, only with its token).
  s.route("GET", "/kx/sessions", [this](const http::Request& req, http::Response& res) {
    if (!admitsRead(req, res, true)) return;
    nlohmann::json list = nlohmann::json::array();
    std::vector<SessionSummary> sessions;
    // On false the 503 answer is already made, and nothing more may be written to it.
    if (!storeCall(res, [&] { sessions = store_->sessions(); })) return;
    for (const SessionSummary& x : sessions) {
      list.push_back({{"id", x.id},
                      {"reports", x.reports},
                      {"spins", x.spins},
                      {"last_credits", x.last_credits},
                      {"last_received", x.last_received}});
    }
    res.contentType = "application/json";
    // With `replace`, a stored byte that is not UTF-8 comes out as U+FFFD; the default handler
    // would throw and lose the whole list.
    res.body = nlohmann::json{{"sessions", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  });
  // A handler that throws (the database failing) is answered 500 by the server ("internal error:
  // ..."); the report was not accepted.
}

bool StatServer::storeCall(http::Response& res, const std::function<void()>& call) {
  const std::uint64_t number = ++storeCalls_;
  try {
    call();
  } catch (const StoreUnavailable& e) {
    storeAnswered(number, &e);
    res.setHeader("Retry-After", "5");
    fail(res, 503, "the database is unreachable for now; try again later");
    return false;
  }
  storeAnswered(number, nullptr);
  return true;
}

// Suppose call 5 fails when 7 calls have begun: the outage starts and outageFrom_ becomes 7. A
// late success of call 6 is ignored, and so is a failure of call 8, as the state is already down.
// A success of call 9 ends the outage and moves outageFrom_ up again.
void StatServer::storeAnswered(std::uint64_t call, const StoreUnavailable* failure) {
  std::string line;
  {
    std::lock_guard lock(outageMutex_);
    // A call begun before the latest change of state tells nothing new: a success that was under
    // way when the outage began, a failure that was under way when it ended.
    if (call <= outageFrom_ || storeDown_ == (failure != nullptr)) return;
    storeDown_ = failure != nullptr;
    outageFrom_ = storeCalls_.load();
    line = failure != nullptr ? std::string("database unreachable: ") + failure->what() +
                                    "; reports are answered with the retry marker until it is back"
                              : "database reachable again";
  }
  // Called after the mutex is released, so a slow log does not hold up other requests. Two changes
  // close together may therefore call it from two threads at once.
  if (options_.log) options_.log(line);
}

int StatServer::bind() {
  port_ = http_->bind(options_.bind, options_.port);
  return port_;
}

void StatServer::run() { http_->run(); }

int StatServer::start() {
  // Done on the calling thread, so a failure to bind reaches the caller of start(); thrown inside
  // the new thread, it would end the process.
  bind();
  thread_ = std::thread([this] { run(); });
  // stop() only takes effect once the server runs, so do not hand it out before.
  for (int i = 0; i < 5000 && !http_->running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void StatServer::stop() { http_->stop(); }

}  // namespace korvex::statd
