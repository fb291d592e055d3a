#include "report_store.h"

#include "sqlite_store.h"
#ifdef KORVEX_STATD_POSTGRES
#include "postgres_store.h"
#endif

namespace korvex::statd {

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
