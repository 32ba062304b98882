// The rules that turn a screened number into the digits to dial, and the
// hours in which long-distance call-backs are allowed.
#pragma once

#include <string>

#include "config/door_config.h"

namespace door {

// The digits of a number, in order; blanks, punctuation and anything else
// dropped.
std::string digitsOf(const std::string& number);

// The number to dial for a number without punctuation: shortened to its
// last seven digits inside the local calling area the AREACODE lines
// describe, with "1" in front when the caller said it is long distance.
std::string dialNumberFor(const std::string& number, bool needsDialOne,
                          const config::DoorConfig& config);

// True when a long-distance call-back is refused at this time of day
// (HHMM): strictly after LDSTOP and strictly before LDSTART.
bool outsideLongDistanceHours(int hhmm, const config::DoorConfig& config);

}  // namespace door
