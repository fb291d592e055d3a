// Session identifiers: twenty characters from 1-9, A-Z and a-z (no zero), drawn independently.
#pragma once

#include <random>
#include <string>

namespace korvex::report {

std::string rnd_code(std::mt19937& rng);

}  // namespace korvex::report
