// The rules that turn a screened number into the digits to dial, the dial
// plan the configuration describes, and the hours in which long-distance
// call-backs are allowed.
#pragma once

#include <string>

#include "bbsfiles/phone_numbers.h"
#include "config/door_config.h"

namespace door {

using bbsfiles::digitsOf;

// The dial plan of the TRUNKPREFIX, INTLPREFIX, COUNTRYCODE and AREACODE
// lines: North America's without TRUNKPREFIX; a closed plan when its
// value holds no digit (NONE). The run builds it once, after
// takeCountryPlan, and hands it to the rules below with the configuration
// it was built from.
bbsfiles::NumberPlan numberPlanOf(const config::DoorConfig& config);

// COUNTRYCODE of a country the library knows (North America's 1 aside)
// brings that country's plan: its trunk prefix (NONE where it has none)
// unless TRUNKPREFIX is given, and its international prefix unless
// INTLPREFIX is. Applied once the configuration is read.
void takeCountryPlan(config::DoorConfig& config);

// The number to dial for a canonical number. North America: shortened to
// its last seven digits inside the local calling area the AREACODE lines
// describe, with "1" in front when the caller said it is long distance;
// with LOCALDIAL WHOLE never shortened, and a toll-free number always
// with the "1". A plan: a number in the own area without the trunk prefix
// and the area code (whole with YOURCODELD NOSTRIP or LOCALDIAL WHOLE),
// every other number as it is.
std::string dialNumberFor(const std::string& number, bool needsDialOne,
                          const config::DoorConfig& config, const bbsfiles::NumberPlan& plan);

// The line a dial string rings, as a canonical number: in North America
// the digits behind the long-distance "1", a 7-digit number in the own
// area code (a number of a later AREACODE dialled by its last seven digits
// rings that line of the own area); under a plan the number itself, whose
// local part is dialled only in the own area.
std::string lineDialled(const std::string& number, bool needsDialOne,
                        const config::DoorConfig& config, const bbsfiles::NumberPlan& plan);

// Why the door never dials a canonical number, for the log; empty when it
// may. Refused are dial strings that reach an emergency number of the
// region or begin with one of its service numbers or international
// prefixes, numbers of the premium rate, and what NEVERDIAL names:
// national prefixes and number types. Looked at are the dial of a local
// call and the number behind the "1" of a long-distance one, and every
// line they ring, so that the caller's answer to the long-distance
// question changes nothing.
std::string neverDialledBecause(const std::string& number, const config::DoorConfig& config,
                                const bbsfiles::NumberPlan& plan);

// The same test of a dial string exactly as the modem gets it: the
// emergency or service number it reaches, or empty.
std::string dialReachesService(const std::string& dialled, const bbsfiles::NumberPlan& plan);

// Under a plan the number itself tells whether calling it is long
// distance: a trunk-prefix number outside the AREACODE areas. A closed
// plan has no long distance.
bool isLongDistance(const std::string& number, const bbsfiles::NumberPlan& plan);

// North America with LOCALDIAL WHOLE: whether the plan itself tells how
// the number is dialled, so the caller is not asked: a number of the own
// or a listed area (local), or a toll-free one (never long distance).
bool plannedWithoutAsking(const std::string& number, const config::DoorConfig& config);

// True when a long-distance call-back is refused at this time of day
// (HHMM): strictly after LDSTOP and strictly before LDSTART.
bool outsideLongDistanceHours(int hhmm, const config::DoorConfig& config);

}  // namespace door
