/*
 * Picks one address source and validates it into either a base or an error. chooseServerAddress
 * settles on a source first and passes it to parseServerAddress, so a refused address is reported
 * and no lower-ranked source is tried. The checks run in order, and the first failure decides the
 * message.
 */
#include "report/server_address.h"

#include <algorithm>
#include <cctype>

namespace korvex::report {
namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

ServerAddress refuse(std::string_view text, std::string_view why) {
  return {{}, "\"" + std::string(text) + "\" is not a statistics server address: " + std::string(why)};
}

}  // namespace

ServerAddress parseServerAddress(std::string_view text) {
  std::size_t afterScheme = 0;
  if (startsWithNoCase(text, "http://")) {
    afterScheme = 7;
  } else if (startsWithNoCase(text, "https://")) {
    afterScheme = 8;
  } else {
    return refuse(text, "only http:// and https:// addresses are accepted");
  }
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
      })) {
    return refuse(text, "it contains spaces or control characters");
  }
  if (text.find_first_of("?#") != std::string_view::npos) {
    return refuse(text, "a query or fragment cannot take the report's path after it");
  }
  const std::string_view rest = text.substr(afterScheme);
  // For the remainder u@box:80/a this is u@box:80, and box:80 after the next line; cutting at the
  // slash first keeps an '@' in the path out of it.
  std::string_view host = rest.substr(0, rest.find('/'));  // with the port, after any user name
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.empty() || host.front() == ':') return refuse(text, "it names no host");
  // The report path starts with a slash, so trailing ones go: box/a// becomes box/a.
  std::string base(text);
  while (base.size() > afterScheme && base.back() == '/') base.pop_back();
  return {base, {}};
}

ServerAddress chooseServerAddress(const char* fromCommandLine, const char* fromEnvironment,
                                  std::string_view builtIn) {
  if (fromCommandLine != nullptr) return parseServerAddress(fromCommandLine);
  // An empty variable counts as unset, whereas an empty command-line value is parsed and refused.
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
    ServerAddress a = parseServerAddress(fromEnvironment);
    if (!a.ok()) a.error = "KORVEX_SERVER: " + a.error;
    return a;
  }
  return parseServerAddress(builtIn);
}

}  // namespace korvex::report
