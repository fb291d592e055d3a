// The times korvex-statd writes, in its database and at the start of its log lines: UTC in the
// ISO 8601 form "2021-04-17T09:05:03Z", or "2021-04-17T09:05:03.042Z" with the milliseconds.
// Worked out with the C++ calendar, so every system gives the same text without gmtime_r (which
// the Windows C library does not have).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace korvex::statd {

enum class UtcPrecision { Seconds, Milliseconds };

inline std::string utcText(std::chrono::system_clock::time_point t, UtcPrecision precision) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(t);  // floor: a time before 1970 still reads forward
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{ms - day};
  char buf[48];
  if (precision == UtcPrecision::Seconds) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  }
  return buf;
}

}  // namespace korvex::statd
