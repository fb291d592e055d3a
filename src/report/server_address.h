// The statistics server's base address as a user gives it at run time (korvex --server URL, or the
// environment variable KORVEX_SERVER): checked and brought to the form the report appends its path
// to. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace korvex::report {

struct ServerAddress {
  std::string base;   // the accepted address without a trailing slash; empty when refused
  std::string error;  // why it was refused; empty when accepted
  bool ok() const { return error.empty(); }
};

// Accepts an http:// or https:// URL (scheme in any case) with a host, an optional port and an
// optional path; refuses any other scheme, a missing host, a query or fragment (the report's path is
// appended to the address), and spaces or control characters.
ServerAddress parseServerAddress(std::string_view text);

// Which address the program reports to: the command line's when given, else the environment's when
// set and not empty, else the built-in one. `fromCommandLine` and `fromEnvironment` may be null.
ServerAddress chooseServerAddress(const char* fromCommandLine, const char* fromEnvironment,
                                  std::string_view builtIn);

}  // namespace korvex::report
