// One number from the caller's entry to the dial and the store, tried the
// way a caller who wants to pass the check twice would: every form of a
// number, typed or listed in the caller record, against a phone directory
// and a bad-number file, each with what is refused, dialled, stored and
// written back as the data phone.
#include "door/tests/number_path.h"

namespace {

using namespace number_path;

// Own area code 555, 212 another local one; another account verified
// 5551234567, and records of older tools hold three more numbers;
// 5559876543 is a bad number.
const Node kNorthAmerica{
    {"EDITPHONE 2", "AREACODE 212"},
    {"5551234567", "555.222.3333", "+15554445555", "555/666-7777"},
    kTitle + "5559876543\r\n",
};

const char* const kNotSevenOrTen = "\r\nThat is not a 7 or 10 digit number... Try again.";
const char* const kFirstDigit = "\r\nYou can't enter a 1 or 0 as your first digit... Try again.";
const char* const kListedFirstDigit =
    "\r\nCan't have 1 or 0 as a first digit... Edit your number!!";
const char* const kListedNotSevenOrTen =
    "\r\nThat is not a 7 or 10 digit number... Edit your number!!";

TEST(NumberPath, EveryFormOfANumberIsCheckedDialledAndStoredAsOneLine) {
  runRows(kNorthAmerica,
          {
              // Extra digits in the middle would dial the verified line again.
              {"555-1-123-4567", false, kNotSevenOrTen, 5, "", "", ""},
              {"555 00 1234567", false, kNotSevenOrTen, 5, "", "", ""},
              {"555-0-987-6543", false, kNotSevenOrTen, 5, "", "", ""},
              // A 1 or a 0 behind punctuation or a blank.
              {"(1)555-123-4567", false, kFirstDigit, 5, "", "", ""},
              {" 1 212 555 1234", false, kFirstDigit, 5, "", "", ""},
              {"(0)11-44-207946", false, kFirstDigit, 5, "", "", ""},
              {" 1 900 555 1234", false, kFirstDigit, 5, "", "", ""},
              {" 15551234567", true, kListedFirstDigit, 5, "", "", ""},
              {"(0)555123456", true, kListedFirstDigit, 5, "", "", ""},
              // Digits the directory would cut off, short numbers.
              {"2125551234999", false, kNotSevenOrTen, 5, "", "", ""},
              {"555-987-654312", false, kNotSevenOrTen, 5, "", "", ""},
              {"911", false, kNotSevenOrTen, 5, "", "", ""},
              {"411", true, kListedNotSevenOrTen, 5, "", "", ""},
              {"555.123.4567", false, "\r\nYou can only use digits... Try again.", 5, "", "", ""},
              // The verified line in every form, and the older tools' records.
              {"555-123-4567", false, "", 4, "5551234567", "", ""},
              {"(555) 123-4567", false, "", 4, "5551234567", "", ""},
              {"555 1234567", true, "", 4, "5551234567", "", ""},
              {"222-3333", false, "", 4, "5552223333", "", ""},
              {"2 2 2 3 3 3 3", false, "", 4, "5552223333", "", ""},
              {"(555) 444-5555", false, "", 4, "5554445555", "", ""},
              {"555 666 7777", true, "", 4, "5556667777", "", ""},
              // The bad number in every form.
              {"987-6543", false, "", 11, "5559876543", "", ""},
              {"555 987 6543", true, "", 11, "5559876543", "", ""},
              // New lines: dialled as the line, stored whole; the data phone
              // as typed where its field holds it whole.
              {"213-555-1234", false, "", 0, "2135551234", "2135551234  ", "213-555-1234"},
              {"(213) 555-1234", false, "", 0, "2135551234", "2135551234  ", "2135551234"},
              // A later area code dialled by its last seven digits rings that
              // line of the own area code, and is stored as that line.
              {"(212) 555-1234", false, "", 0, "5551234", "5555551234  ", "2125551234"},
              {"765-4321", false, "", 0, "7654321", "5557654321  ", "765-4321"},
              {"(555)765-4321", false, "", 0, "7654321", "5557654321  ", "5557654321"},
              {"555 765 4321", true, "", 0, "7654321", "5557654321  ", ""},
          });
}

// A voice answer locks out the line, so that no form of it rings it again.
TEST(NumberPath, AVoiceLockoutHoldsForEveryFormOfTheLine) {
  sim::Visit visit;
  std::vector<std::string> lines = kBaseConfig;
  lines.push_back("EDITPHONE 1");
  visit.writeConfig(lines);
  visit.writeCaller({});
  visit.writeFile("bad.num", kTitle);
  visit.world.modem.setCallerScript({{"Option: <1,A,E>: ", "e\r"},
                                     {"Enter New Phone Number: ", "(555) 246-8000\r"},
                                     {"Is this correct? ", "y\r"},
                                     kLocalCall,
                                     kReady});
  visit.world.modem.setDialOutcomes({DialOutcome::Voice});
  ASSERT_EQ(visit.run(), 10);
  EXPECT_EQ(visit.readFile("bad.num"), kTitle + "5552468000\r\n");

  Node locked = kNorthAmerica;
  locked.badNumbers = visit.readFile("bad.num");
  runRows(locked, {
                      {"246-8000", false, "", 11, "5552468000", "", ""},
                      {"555-246-8000", true, "", 11, "5552468000", "", ""},
                      {"555-0-246-8000", false, kNotSevenOrTen, 5, "", "", ""},
                  });
}

}  // namespace
