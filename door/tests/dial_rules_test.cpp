/*
 * Checks the door's dialling rules as plain functions, with no modem or visit behind them.
 * Settings are filled in by hand or fed through the config reader, a number plan is derived from
 * the same settings, and table rows compare the dial string, the long-distance verdict or the
 * refusal by hour with what is expected.
 */
#include "door/dial_rules.h"

#include <gtest/gtest.h>

#include "config/config_reader.h"

namespace {

config::DoorConfig areaCodes(bool noStrip) {
  config::DoorConfig config;
  config.areaCodes = {"555", "666", "777"};
  config.areaCodeCount = 3;
  config.stripLocalToSeven = !noStrip;
  return config;
}

// The first listed code, 555, is cut to seven digits unless dialOne and noStrip are both set. A
// later code is cut only when neither is set, so 6661234567 with dialOne becomes 16661234567.
TEST(DialNumberFor, FollowsTheAreaCodeTable) {
  const struct {
    const char* number;
    bool dialOne;
    bool noStrip;
    const char* dialled;
  } cases[] = {
      {"5551234567", false, false, "1234567"},  // own area code
      {"5551234567", true, false, "11234567"},
      {"5551234567", true, true, "15551234567"},
      {"5551234567", false, true, "1234567"},
      {"6661234567", false, false, "1234567"},  // another local code
      {"6661234567", false, true, "6661234567"},
      {"6661234567", true, false, "16661234567"},
      {"7771234567", true, true, "17771234567"},
      {"9991234567", false, false, "9991234567"},  // not listed
      {"9991234567", true, false, "19991234567"},
      {"1234567", false, false, "1234567"},  // seven digits
      {"1234567", true, false, "11234567"},
      {"555 1234567", false, false, "1234567"},  // the blank counts as a character
  };
  for (const auto& c : cases) {
    const config::DoorConfig config = areaCodes(c.noStrip);
    EXPECT_EQ(door::dialNumberFor(c.number, c.dialOne, config, door::numberPlanOf(config)),
              c.dialled)
        << c.number << " dialOne " << c.dialOne << " noStrip " << c.noStrip;
  }
}

TEST(DialNumberFor, WithoutAreaCodesNothingIsShortened) {
  const config::DoorConfig none;
  EXPECT_EQ(door::dialNumberFor("5551234567", false, none, door::numberPlanOf(none)), "5551234567");
}

// Goes through the real parser, so the rows also depend on how these setting lines are read; the
// reader fills the config it was given.
config::DoorConfig trunkPlan(std::vector<std::string> lines) {
  config::DoorConfig config;
  config::ConfigReader reader(config, nullptr);
  for (const std::string& line : lines) reader.applyLine(line);
  return config;
}

// Under a plan the number tells long distance, and only a number in the
// own area is dialled by its local part.
TEST(DialNumberFor, UnderAPlanTheOwnAreaIsDialledByItsLocalPart) {
  const config::DoorConfig berlin = trunkPlan({"TRUNKPREFIX 0", "AREACODE 30", "AREACODE 331"});
  const config::DoorConfig noStrip =
      trunkPlan({"TRUNKPREFIX 0", "AREACODE 30", "AREACODE 331", "YOURCODELD NOSTRIP"});
  // With no trunk prefix even 301234567, which begins with the listed 30, is dialled whole.
  const config::DoorConfig closed = trunkPlan({"TRUNKPREFIX NONE", "AREACODE 30"});
  const struct {
    const config::DoorConfig& config;
    const char* number;
    bool longDistance;
    const char* dialled;
  } cases[] = {
      {berlin, "0301234567", false, "1234567"},    {berlin, "0331234567", false, "0331234567"},
      {berlin, "0891234567", true, "0891234567"},  {noStrip, "0301234567", false, "0301234567"},
      {closed, "0301234567", false, "0301234567"}, {closed, "301234567", false, "301234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const bbsfiles::NumberPlan plan = door::numberPlanOf(c.config);
    EXPECT_EQ(door::isLongDistance(c.number, plan), c.longDistance);
    // The verdict is passed as dialOne, yet 0891234567 gets no 1 in front: under a plan the number
    // already carries its prefix.
    EXPECT_EQ(door::dialNumberFor(c.number, c.longDistance, c.config, plan), c.dialled);
  }
}

TEST(OutsideLongDistanceHours, RefusesStrictlyBetweenStopAndStart) {
  config::DoorConfig night;
  night.ldStart = 2300;
  night.ldStop = 700;
  // Start lies before stop here, so no time is both after 1700 and before 900, and nothing is
  // refused, not even 300 or 2000.
  config::DoorConfig day;
  day.ldStart = 900;
  day.ldStop = 1700;
  // The stop keeps its default, which acts as midnight: 0 is allowed, 1 to 1759 refused.
  config::DoorConfig noStop;
  noStop.ldStart = 1800;
  const struct {
    const config::DoorConfig& config;
    int hhmm;
    bool refused;
  } cases[] = {
      {night, 2259, true}, {night, 2300, false}, {night, 30, false},   {night, 700, false},
      {night, 701, true},  {day, 1200, false},   {day, 300, false},    {day, 2000, false},
      {noStop, 0, false},  {noStop, 1, true},    {noStop, 1759, true}, {noStop, 1800, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(door::outsideLongDistanceHours(c.hhmm, c.config), c.refused) << c.hhmm;
  }
}

}  // namespace
