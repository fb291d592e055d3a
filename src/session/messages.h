// The fixed texts of the message line, byte for byte as the program shows them.
#pragma once

#include <string>
#include <string_view>

namespace korvex::session {

// Host name of the product web site, shown in the download and connection messages.
inline constexpr std::string_view kProductHost = "korvex.example";

inline constexpr std::string_view kTagline = "Modular Betting and Bankroll Analysis system";
inline constexpr std::string_view kExpertReview = "Expert review...";
inline constexpr std::string_view kNewGame = "\xE2\x9C\xAA New game! Enter first spin...";  // "✪ New game! …"
inline constexpr std::string_view kCheckConnection = "Check your internet connection...";
// A logo click when the program could not take hold of the system mouse (no X display or no XTest).
inline constexpr std::string_view kNoMouse = "Clicker unavailable: no access to the system mouse";

// Reading results off the casino client's screen.
inline constexpr std::string_view kReadingOn = "\xF0\x9F\x91\x81 Reading results from the screen";  // "👁"
inline constexpr std::string_view kReadingNeedsCalibration =
    "Read results is on: click the logo KX to calibrate the clicker";
inline constexpr std::string_view kReadingLearn =
    "Click the new result on the table, or \xE2\x80\x9CNot a result\xE2\x80\x9D";  // “ ”
// Looking at the casino table before clicking it.
inline constexpr std::string_view kTableNotThere = "The casino table is not where it was calibrated: nothing placed";
inline constexpr std::string_view kTableCannotBeChecked = "Korvex cannot see the casino table: nothing placed";
// The dashboard's "Look before clicking" switch.
inline constexpr std::string_view kLookingOn = "Korvex looks at the casino table before every click";
inline constexpr std::string_view kLookingOff = "Korvex places without looking at the casino table";
inline std::string tableFollowedMessage(int dx, int dy) {
  return "The casino table moved by " + std::to_string(dx) + ", " + std::to_string(dy) + " px: Korvex followed it";
}
inline std::string readingOffMessage(const std::string& why) { return "Reading results is off: " + why; }
// `why` completes "The result box …": "is too small", "overlaps Korvex's own window".
inline std::string resultBoxRefusedMessage(const std::string& why) {
  return "The result box " + why + ": click its corners again";
}

inline std::string notConnectMessage() { return "Not connect to " + std::string(kProductHost); }
inline std::string downloadMessage() { return "Download new version KX " + std::string(kProductHost); }

// The advice after a calculation: n is the history length, totalChips the overall bet's total.
inline std::string adviceMessage(std::size_t n, bool hasBets, int totalChips, const std::string& ch_kill) {
  std::string s = "Spin #" + std::to_string(n + 1);
  if (hasBets) {
    s += "  \xF0\x9F\x92\xB2 Place your bets - " + std::to_string(totalChips) + " chips. ";  // "💲"
  } else {
    s += "  \xE2\x8C\x9B  No bets, enter next spin... ";  // "⌛"
  }
  return s + ch_kill;
}

}  // namespace korvex::session
