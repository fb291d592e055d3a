// The accounting of a back-test: what following the advice exactly did over a session, spin by spin
// (the chips the advice put down before each spin and what that spin paid), and the figures a player
// asks for. Pure arithmetic on whole chips; a win pays 36 times the chips on the number that came.
#pragma once

#include <cstdint>
#include <vector>

namespace korvex::backtest {

// One played spin: the advice placed before it and what it paid back.
struct SpinResult {
  std::int64_t staked = 0;
  std::int64_t paid = 0;
  bool operator==(const SpinResult&) const = default;
};

// What a session paid out, summed: the figures that merge exactly across sessions are whole sums.
struct SessionFigures {
  std::int64_t spins = 0;
  std::int64_t betsPlaced = 0;  // spins with chips down
  std::int64_t hits = 0;        // of those, spins that paid
  std::int64_t staked = 0;
  std::int64_t paid = 0;
  std::int64_t minCredit = 0;  // the lowest and highest running credit, 0 at the start included
  std::int64_t maxCredit = 0;
  std::int64_t maxDrawdown = 0;  // the deepest fall from a running peak of the credit
  bool operator==(const SessionFigures&) const = default;

  std::int64_t finalCredit() const { return paid - staked; }
  double hitRate() const { return betsPlaced == 0 ? 0 : static_cast<double>(hits) / static_cast<double>(betsPlaced); }
  // Net result per chip staked: the player's edge as the session saw it.
  double returnPerChip() const {
    return staked == 0 ? 0 : static_cast<double>(finalCredit()) / static_cast<double>(staked);
  }
};

SessionFigures figuresOf(const std::vector<SpinResult>& results);

// The running credit after each spin (the curve a plot draws); empty for no spins.
std::vector<std::int64_t> creditCurve(const std::vector<SpinResult>& results);

// The single-zero wheel's expected return per chip on any bet: -1/37.
inline constexpr double kWheelReturnPerChip = -1.0 / 37.0;

}  // namespace korvex::backtest
