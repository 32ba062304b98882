// Whole visits of a caller who wants the BBS's modem to call what no BBS
// should: emergency, service and premium numbers, lines other than the
// one screened, entries cut short. One table per region, each row with
// what is refused (the log names what would have been dialled and why),
// what is dialled and what is stored, next to the real numbers that begin
// with the same digits and must pass.
#include "door/tests/number_path.h"

namespace {

using namespace number_path;

const char* const kCantEnter = "\r\nYou can't enter that number... Try again.";
const char* const kCantCall = "\r\nCan't call that number... Edit your number!!";
const char* const kFirstDigit = "\r\nYou can't enter a 1 or 0 as your first digit... Try again.";
const char* const kNotSevenOrTen = "\r\nThat is not a 7 or 10 digit number... Try again.";

// Own area code 555, 212 a later local one dialled by its last seven
// digits; another account verified 555 555-1234, and 555-6666 is a bad
// number.
Node northAmerica(std::vector<std::string> more = {}) {
  Node node{{"EDITPHONE 1", "AREACODE 212"}, {"5555551234"}, kTitle + "5556666\r\n"};
  node.settings.insert(node.settings.end(), more.begin(), more.end());
  return node;
}

TEST(NeverDial, NorthAmerica) {
  runRows(northAmerica(),
          {
              {"911-1234", false, kCantEnter, 5, "9111234: an emergency number", "", ""},
              {"911 555 1234", false, kCantEnter, 5, "9115551234: an emergency number", "", ""},
              {"411-5555", false, kCantEnter, 5, "4115555: the service number 411", "", ""},
              {"988-5551", false, kCantEnter, 5, "9885551: the service number 988", "", ""},
              {"900-555-1212", true, kCantCall, 5, "9005551212: a premium-rate number", "", ""},
              {"1-900-555-1212", false, kFirstDigit, 5, "", "", ""},
              // The later area code's last seven digits are what is dialled.
              {"212-911-1234", false, kCantEnter, 5, "9111234: an emergency number", "", ""},
              {"212 555 1234", false, "", 4, "5555551234", "", ""},
              {"(212) 555-6666", false, "", 11, "5555556666", "", ""},
              // The same digits elsewhere in real numbers, toll free.
              {"555-9111", false, "", 0, "5559111", "5555559111  ", ""},
              {"212-555-0911", false, "", 0, "5550911", "5555550911  ", ""},
              {"213-911-4111", false, "", 0, "2139114111", "2139114111  ", ""},
              {"800-555-1234", false, "", 0, "8005551234", "8005551234  ", ""},
              // An entry that fills the line is taken whole.
              {"213 - 555 - 1234", false, "", 0, "2135551234", "2135551234  ", ""},
              {"(213) 555-1234 5", false, kNotSevenOrTen, 5, "", "", ""},
          });
}

TEST(NeverDial, NorthAmericaWithNeverDialAndNoStrip) {
  runRows(northAmerica({"NEVERDIAL tollfree 1876", "YOURCODELD NOSTRIP"}),
          {
              {"800-555-1234", true, kCantCall, 5,
               "8005551234: NEVERDIAL TOLLFREE, a toll-free number", "", ""},
              {"876-555-1234", false, kCantEnter, 5, "8765551234: NEVERDIAL 1876", "", ""},
              // Dialled whole, the later area code's number is its own line.
              {"212 555 1234", false, "", 0, "2125551234", "2125551234  ", ""},
          });
}

// The North-American set-up doc/setups.md shows.
TEST(NeverDial, NorthAmericaAsTheSetUpsPageShowsIt) {
  runRows(Node{{"EDITPHONE 1", "AREACODE 217", "AREACODE 309", "YOURCODELD NOSTRIP",
                "NEVERDIAL TOLLFREE"},
               {},
               kTitle,
               false,
               true},
          {
              {"555-0142", false, "", 0, "5550142", "2175550142  ", ""},
              {"217-555-0142", false, "", 0, "5550142", "2175550142  ", ""},
              {"309-555-1234", false, "", 0, "3095551234", "3095551234  ", ""},
              {"911-1234", false, kCantEnter, 5, "9111234: an emergency number", "", ""},
              {"411-5555", false, kCantEnter, 5, "4115555: the service number 411", "", ""},
              {"900-555-1212", false, kCantEnter, 5, "9005551212: a premium-rate number", "", ""},
              {"800-555-1234", false, kCantEnter, 5,
               "8005551234: NEVERDIAL TOLLFREE, a toll-free number", "", ""},
          });
}

// A dial the long-distance answer makes is looked at as the modem would
// get it: "1" and the seven digits of an own-area number begin with 112.
TEST(NeverDial, ALongDistanceAnswerThatDialsAnEmergencyNumber) {
  sim::Visit visit;
  visit.writeConfig(kBaseConfig);
  visit.writeCaller({});  // data phone 555-123-4567
  visit.world.modem.setCallerScript({kPickFirst, {"? <Y/N>", "Y\r"}});
  EXPECT_EQ(visit.run(), 11);
  EXPECT_EQ(firstDial(visit), "");
  EXPECT_NE(
      visit.world.modem.transcript().find("Can't call that number... Returning you to the BBS..."),
      std::string::npos);
  EXPECT_EQ(loggedNumber(visit), "11234567: an emergency number");
}

// The lock-out of a voice answer names the line the modem rang.
TEST(NeverDial, AVoiceLockoutLocksTheLineDialled) {
  sim::Visit visit;
  std::vector<std::string> lines = kBaseConfig;
  lines.insert(lines.end(), {"EDITPHONE 1", "AREACODE 212"});
  visit.writeConfig(lines);
  visit.writeCaller({});
  visit.writeFile("bad.num", kTitle);
  visit.world.modem.setCallerScript(typingANewNumber("212-246-8000"));
  visit.world.modem.setDialOutcomes({DialOutcome::Voice});
  ASSERT_EQ(visit.run(), 10);
  EXPECT_EQ(firstDial(visit), "2468000");
  EXPECT_EQ(visit.readFile("bad.num"), kTitle + "5552468000\r\n");
}

// Berlin, Potsdam local; another account verified 030 9876543.
Node germany(std::vector<std::string> more = {}) {
  Node node{{"EDITPHONE 1", "LONGDISTANCE NOLDCALL", "TRUNKPREFIX 0", "INTLPREFIX 00",
             "COUNTRYCODE 49", "AREACODE 30", "AREACODE 331"},
            {"0309876543"},
            kTitle,
            true};
  node.settings.insert(node.settings.end(), more.begin(), more.end());
  return node;
}

TEST(NeverDial, Germany) {
  runRows(germany(),
          {
              {"112 3456", false, kCantEnter, 5, "1123456: an emergency number", "", ""},
              {"110 12345", false, kCantEnter, 5, "11012345: an emergency number", "", ""},
              {"118 1234", false, kCantEnter, 5, "1181234: the service number 11812", "", ""},
              {"11833", false, kCantEnter, 5, "11833: the service number 11833", "", ""},
              {"0900 1234567", false, kCantEnter, 5, "09001234567: a premium-rate number", "", ""},
              // Behind the own area code another area or another country.
              {"030 0221 12345", false, kCantEnter, 5, "", "", ""},
              {"030 00683 1234", false, kCantEnter, 5, "", "", ""},
              // Real numbers with the same digits.
              {"211 2345", false, "", 0, "2112345", "0302112345  ", ""},
              {"030 3112 110", false, "", 0, "3112110", "0303112110  ", ""},
              {"0221 123456", false, "", 7, "0221123456", "", ""},
              // Sixteen characters, taken whole: long distance, so logged.
              {"+49 151 23456789", false, "", 7, "015123456789", "", ""},
          });
}

TEST(NeverDial, GermanyWithNeverDial) {
  runRows(germany({"NEVERDIAL 0137 mobile", "NEVERDIAL SHAREDCOST"}),
          {
              {"0137 1234567", false, kCantEnter, 5, "01371234567: NEVERDIAL 0137", "", ""},
              {"+49 151 23456789", false, kCantEnter, 5,
               "015123456789: NEVERDIAL MOBILE, a mobile number", "", ""},
              {"030 1234567", false, "", 0, "1234567", "0301234567  ", ""},
          });
}

TEST(NeverDial, UnitedKingdom) {
  const Node london{
      {"EDITPHONE 1", "TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 44", "AREACODE 20"},
      {},
      kTitle,
      true};
  runRows(london,
          {
              {"999 1234", false, kCantEnter, 5, "9991234: an emergency number", "", ""},
              {"112 34567", false, kCantEnter, 5, "11234567: an emergency number", "", ""},
              {"118 118", false, kCantEnter, 5, "118118: the service number 118118", "", ""},
              {"0909 879 0000", false, kCantEnter, 5, "09098790000: a premium-rate number", "", ""},
              {"0901 234 5678", false, kCantEnter, 5, "09012345678: a premium-rate number", "", ""},
              {"020 0020 7946", false, kCantEnter, 5, "", "", ""},
              {"7946 0999", false, "", 0, "79460999", "02079460999 ", ""},
              {"+44 20 7946 0123", false, "", 0, "79460123", "02079460123 ", ""},
              {"0121 499 9999", false, "", 0, "01214999999", "01214999999 ", ""},
          });
}

// France dials every number whole: a closed plan.
TEST(NeverDial, France) {
  const Node paris{{"EDITPHONE 1", "TRUNKPREFIX NONE", "INTLPREFIX 00", "COUNTRYCODE 33",
                    "NEVERDIAL SHAREDCOST"},
                   {},
                   kTitle,
                   true};
  runRows(paris,
          {
              {"112 12345", false, kCantEnter, 5, "11212345: an emergency number", "", ""},
              {"15 12345", false, kCantEnter, 5, "1512345: an emergency number", "", ""},
              {"118 712", false, kCantEnter, 5, "118712: the service number 118712", "", ""},
              {"08 99 12 34 56", false, kCantEnter, 5, "0899123456: a premium-rate number", "", ""},
              {"08 91 12 34 56", false, kCantEnter, 5, "0891123456: a premium-rate number", "", ""},
              {"08 10 12 34 56", false, kCantEnter, 5,
               "0810123456: NEVERDIAL SHAREDCOST, a shared-cost number", "", ""},
              {"01 12 34 56 78", false, "", 0, "0112345678", "0112345678  ", ""},
              {"06 15 11 21 18", false, "", 0, "0615112118", "0615112118  ", ""},
          });
}

// Sydney, without NOLDCALL: numbers without the trunk prefix are dialled
// as they are.
TEST(NeverDial, Australia) {
  const Node sydney{
      {"EDITPHONE 1", "TRUNKPREFIX 0", "INTLPREFIX 0011", "COUNTRYCODE 61", "AREACODE 2"},
      {},
      kTitle,
      true};
  runRows(sydney,
          {
              {"000 12345", false, kCantEnter, 5, "00012345: an emergency number", "", ""},
              {"1900 123 456", false, kCantEnter, 5, "1900123456: a premium-rate number", "", ""},
              {"02 03 9123 4567", false, kCantEnter, 5, "", "", ""},
              // Another of the country's international prefixes.
              {"0014 1 555 1234", false, kCantEnter, 5, "001415551234: an international number", "",
               ""},
              {"9000 0000", false, "", 0, "90000000", "0290000000  ", ""},
              {"03 9000 1234", false, "", 0, "0390001234", "0390001234  ", ""},
          });
}

// The other plans the door was tried with, one row each.
TEST(NeverDial, NetherlandsJapanItaly) {
  auto plan = [](std::vector<std::string> settings) {
    settings.insert(settings.begin(), "EDITPHONE 1");
    return Node{settings, {}, kTitle, true};
  };
  runRows(plan({"TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 31", "AREACODE 20"}),
          {
              {"112 3456", false, kCantEnter, 5, "1123456: an emergency number", "", ""},
              {"0900 1234567", false, kCantEnter, 5, "09001234567: a premium-rate number", "", ""},
              {"0906 1234567", false, kCantEnter, 5, "09061234567: a premium-rate number", "", ""},
              {"0909 1234567", false, kCantEnter, 5, "09091234567: a premium-rate number", "", ""},
              {"020 623 4567", false, "", 0, "6234567", "0206234567  ", ""},
          });
  runRows(plan({"TRUNKPREFIX 0", "INTLPREFIX 010", "COUNTRYCODE 81", "AREACODE 3"}),
          {
              {"110-1234", false, kCantEnter, 5, "1101234: an emergency number", "", ""},
              {"119 12345", false, kCantEnter, 5, "11912345: an emergency number", "", ""},
              {"0990 123456", false, kCantEnter, 5, "0990123456: a premium-rate number", "", ""},
              {"03 1234 5678", false, "", 0, "12345678", "0312345678  ", ""},
          });
  runRows(plan({"TRUNKPREFIX NONE", "INTLPREFIX 00", "COUNTRYCODE 39"}),
          {
              {"899 123 456", false, kCantEnter, 5, "899123456: a premium-rate number", "", ""},
              {"892 123", false, kCantEnter, 5, "892123: a premium-rate number", "", ""},
              {"06 1234 5678", false, "", 0, "0612345678", "0612345678  ", ""},
          });
}

// The exchange connects a number as soon as its digits are in: one digit
// more makes no other number of a premium or a NEVERDIAL one.
TEST(NeverDial, ANumberRefusedForItsTypeWithADigitMore) {
  using Settings = std::vector<std::string>;
  const Settings germany{"TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 49", "AREACODE 30"};
  const Settings uk{"TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 44", "AREACODE 20"};
  const Settings france{"TRUNKPREFIX NONE", "INTLPREFIX 00", "COUNTRYCODE 33",
                        "NEVERDIAL SHAREDCOST"};
  const Settings netherlands{"TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 31", "AREACODE 20"};
  const Settings japan{"TRUNKPREFIX 0", "INTLPREFIX 010", "COUNTRYCODE 81", "AREACODE 3"};
  const Settings italy{"TRUNKPREFIX NONE", "INTLPREFIX 00", "COUNTRYCODE 39"};
  const std::string premium = ": a premium-rate number";
  const std::vector<std::tuple<Settings, std::string, std::string>> rows{
      {germany, "0900 12345678", premium},
      {uk, "0909 879 00001", premium},
      {france, "08 99 12 34 56 7", premium},
      {france, "08 10 12 34 56 7", ": NEVERDIAL SHAREDCOST, a shared-cost number"},
      {netherlands, "0900 12345678", premium},
      {japan, "0990 1234567", premium},
      {italy, "899 123 4567", premium},
  };
  for (const auto& [settings, entry, why] : rows) {
    Settings lines = settings;
    lines.insert(lines.begin(), "EDITPHONE 1");
    runRows(Node{lines, {}, kTitle, true},
            {{entry, false, kCantEnter, 5, bbsfiles::digitsOf(entry) + why, "", ""}});
  }
}

}  // namespace
