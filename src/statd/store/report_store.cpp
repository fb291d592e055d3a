#include "report_store.h"

#include <cctype>
#include <string_view>

#include "sqlite_store.h"
#ifdef KORVEX_STATD_POSTGRES
#include "postgres_store.h"
#endif

namespace korvex::statd {

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

constexpr const char* kUriForms =
    "korvex-statd takes a PostgreSQL address as a URI, postgresql://USER:PASSWORD@HOST:PORT/DATABASE "
    "(or postgres://...)";
constexpr const char* kPercentEncoding =
    "characters @ / : # ? % in the user name or password must be percent-encoded (@ as %40, / as %2F, "
    ": as %3A, # as %23, ? as %3F, % as %25)";

}  // namespace

std::optional<std::string> postgresAddressProblem(const std::string& address) {
  const std::string lower = lowered(address);
  if (isPostgresAddress(address)) {
    const std::string_view rest = std::string_view(address).substr(address.find("://") + 3);
    const std::size_t query = rest.find('?');
    const std::string_view head = rest.substr(0, query);
    const std::size_t at = head.rfind('@');
    const std::string_view userinfo = at == std::string_view::npos ? std::string_view() : head.substr(0, at);
    // libpq ends the user name and password at the first '@', '/' or '?', and takes no fragment:
    // a raw one of those in the password makes part of it the host, the port or the database.
    const bool reservedInUserinfo = userinfo.find_first_of("@/?#") != std::string_view::npos;
    const std::size_t atInQuery =
        query == std::string_view::npos ? std::string_view::npos : rest.find('@', query);
    const bool passwordCutByQuestionMark =
        atInQuery != std::string_view::npos &&
        rest.substr(query, atInQuery - query).find('=') == std::string_view::npos;
    if (reservedInUserinfo || passwordCutByQuestionMark || rest.find('#') != std::string_view::npos) {
      return std::string("--db: the PostgreSQL address cannot be read as meant: ") + kPercentEncoding;
    }
    return std::nullopt;
  }
  // A scheme that means PostgreSQL but is not one libpq takes, or one slash too few.
  const std::size_t colon = lower.find(':');
  if (colon != std::string::npos && colon > 1) {
    const std::string scheme = lower.substr(0, colon);
    const bool isScheme =
        std::isalpha(static_cast<unsigned char>(scheme[0])) != 0 &&
        scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+.-") == std::string::npos;
    if (isScheme && (scheme == "pg" || scheme.find("postgres") != std::string::npos ||
                     scheme.find("pgsql") != std::string::npos || scheme.find("psql") != std::string::npos)) {
      return "--db: \"" + address.substr(0, colon + 1) +
             "\" is not the start of a PostgreSQL address libpq reads: " + kUriForms + "; " +
             kPercentEncoding;
    }
  }
  // libpq's keyword form: "host=... dbname=... user=...".
  std::size_t start = lower.find_first_not_of(" \t");
  if (start != std::string::npos) {
    for (const char* key : {"host", "hostaddr", "port", "dbname", "user", "password", "service", "sslmode"}) {
      const std::string k = key;
      if (lower.compare(start, k.size(), k) == 0) {
        const std::size_t eq = lower.find_first_not_of(" \t", start + k.size());
        if (eq != std::string::npos && lower[eq] == '=') {
          return std::string("--db: the keyword form (host=... dbname=...) is not taken: ") + kUriForms +
                 "; " + kPercentEncoding;
        }
      }
    }
  }
  return std::nullopt;
}

bool isPostgresAddress(const std::string& address) {
  return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::string describeStoreAddress(const std::string& address) {
  if (!isPostgresAddress(address)) return address;
#ifdef KORVEX_STATD_POSTGRES
  return describePostgresAddress(address);
#else
  return "a PostgreSQL server";  // this build cannot read the URI: say nothing that may be secret
#endif
}

std::unique_ptr<ReportStore> openReportStore(const std::string& address) {
  if (isPostgresAddress(address)) {
#ifdef KORVEX_STATD_POSTGRES
    return std::make_unique<PostgresStore>(address);
#else
    throw std::runtime_error(
        "this build of korvex-statd has no PostgreSQL support (SQLite only): give --db a file instead");
#endif
  }
  return std::make_unique<SqliteStore>(address);
}

std::string newerSchemaMessage(std::int64_t found) {
  return "the database has schema version " + std::to_string(found) +
         ", newer than this korvex-statd knows (" + std::to_string(kSchemaVersion) +
         "): use a newer korvex-statd";
}

}  // namespace korvex::statd
