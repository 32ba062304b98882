// Dates and times written the way the door's texts show them. Utility
// routines, like those of console.h.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

// Three letters for each month, January first.
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Two digits with a leading zero (the last two of a larger number).
std::string twoDigits(int value);
// "MM-DD-YY".
std::string shortDate(const platform::DateTime& when);
// "MM-DD-YYYY".
std::string longDate(const platform::DateTime& when);
// "HH:MM:SS".
std::string timeOfDay(const platform::DateTime& when);

}  // namespace platform
