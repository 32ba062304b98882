// Whole visits under the dial plans of BBSes outside North America: for
// each plan, numbers as callers write them, each with what is refused,
// whether it is long distance (LONGDISTANCE NOLDCALL refuses it, and the
// log names the number), what is dialled and what is stored.
#include "door/tests/number_path.h"

namespace {

using namespace number_path;

// Berlin: trunk prefix 0, Potsdam (331) counted as local. Another account
// verified 030 9876543; 030 5555555 is a bad number.
Node berlin(std::vector<std::string> more = {}) {
  Node node{{"EDITPHONE 1", "LONGDISTANCE NOLDCALL", "TRUNKPREFIX 0", "INTLPREFIX 00",
             "COUNTRYCODE 49", "AREACODE 30", "AREACODE 331"},
            {"0309876543"},
            kTitle + "030 5555555\r\n",
            true};
  node.settings.insert(node.settings.end(), more.begin(), more.end());
  return node;
}

const char* const kInternational = "\r\nYou can't enter a number that begins with 00... Try again.";
const char* const kShort = "\r\nYou can't enter a number that short... Try again.";
const char* const kCantEnter = "\r\nYou can't enter that number... Try again.";
const char* const kLong = "\r\nYou can't enter a number that long... Try again.";

TEST(DialPlan, TrunkPrefixWithOwnAndNeighbouringAreaCodes) {
  runRows(berlin(),
          {
              // The own area: dialled by the local part, stored with the area code.
              {"030 1234567", false, "", 0, "1234567", "0301234567  ", ""},
              {"(030) 123-4567", false, "", 0, "1234567", "0301234567  ", ""},
              {"1234567", false, "", 0, "1234567", "0301234567  ", ""},
              {"+49301234567", true, "", 0, "1234567", "0301234567  ", ""},
              {"+49 30 1234567", false, "", 0, "1234567", "0301234567  ", ""},
              {"+49(0)301234567", false, "", 0, "1234567", "0301234567  ", ""},
              // A neighbouring area is local, and dialled whole.
              {"0331 234567", false, "", 0, "0331234567", "0331234567  ", ""},
              // Any other area is long distance.
              {"089 1234567", false, "", 7, "0891234567", "", ""},
              {"+49891234567", true, "", 7, "0891234567", "", ""},
              // The verified line and the bad number in every form.
              {"9876543", false, "", 4, "0309876543", "", ""},
              {"+49 30 98765 43", false, "", 4, "0309876543", "", ""},
              {"555 5555", true, "", 11, "0305555555", "", ""},
              // International numbers, short codes, numbers the directory cannot
              // hold.
              {"+44 20 79460000", false, kInternational, 5, "", "", ""},
              {"0044 20 7946000", false, kInternational, 5, "", "", ""},
              {"+15551234567", true,
               "\r\nCan't call a number that begins with 00... Edit your number!!", 5, "", "", ""},
              // 030 110 is a number of Berlin, and its local part is the emergency call.
              {"110", false, kCantEnter, 5, "110: an emergency number", "", ""},
              {"+49 112", false, kShort, 5, "", "", ""},
              {"030 12345678901", false, kLong, 5, "", "", ""},
              {"030 CALL ME", false, "\r\nYou can only use digits... Try again.", 5, "", "", ""},
          });
}

// As in a country whose callers dial every number whole; still local.
TEST(DialPlan, NoStripOrLocalDialWholeDialsTheOwnAreaWhole) {
  for (const char* setting : {"YOURCODELD NOSTRIP", "LOCALDIAL WHOLE"}) {
    SCOPED_TRACE(setting);
    runRows(berlin({setting}), {
                                   {"1234567", false, "", 0, "0301234567", "0301234567  ", ""},
                                   {"0331 234567", false, "", 0, "0331234567", "0331234567  ", ""},
                                   {"089 1234567", false, "", 7, "0891234567", "", ""},
                               });
  }
}

// Without COUNTRYCODE no "+" number is national; without INTLPREFIX only
// the "+" tells an international number.
TEST(DialPlan, PlusNumbersWithoutCountryCodeOrInternationalPrefix) {
  Node node = berlin();
  std::erase(node.settings, "COUNTRYCODE 49");
  runRows(node, {
                    {"+49 30 1234567", false, kInternational, 5, "", "", ""},
                    {"030 1234567", false, "", 0, "1234567", "0301234567  ", ""},
                });
  std::erase(node.settings, "INTLPREFIX 00");
  runRows(node,
          {
              {"+49 30 1234567", false,
               "\r\nYou can't enter a number that begins with +... Try again.", 5, "", "", ""},
              // Taken as a national number outside the local areas.
              {"0049 30 123456", false, "", 7, "004930123456", "", ""},
          });
}

// Sydney: trunk prefix 0, international prefix 0011, eight-digit local
// numbers.
TEST(DialPlan, AustraliaWithItsOwnInternationalPrefix) {
  const Node sydney{{"EDITPHONE 1", "LONGDISTANCE NOLDCALL", "TRUNKPREFIX 0", "INTLPREFIX 0011",
                     "COUNTRYCODE 61", "AREACODE 2"},
                    {},
                    kTitle,
                    true};
  runRows(sydney,
          {
              {"02 9876 5432", false, "", 0, "98765432", "0298765432  ", ""},
              {"9876 5432", false, "", 0, "98765432", "0298765432  ", ""},
              {"+61 2 9876 5432", false, "", 0, "98765432", "0298765432  ", ""},
              {"03 9876 5432", false, "", 7, "0398765432", "", ""},
              {"0011 44 2079460", false,
               "\r\nYou can't enter a number that begins with 0011... Try again.", 5, "", "", ""},
              {"000", false, kShort, 5, "", "", ""},
          });
}

// Denmark: every number is dialled the same way from anywhere, and none is
// long distance.
TEST(DialPlan, AClosedPlanDialsEveryNumberWhole) {
  const Node copenhagen{{"EDITPHONE 1", "LONGDISTANCE NOLDCALL", "TRUNKPREFIX NONE",
                         "INTLPREFIX 00", "COUNTRYCODE 45"},
                        {"33123456"},
                        kTitle,
                        true};
  runRows(copenhagen, {
                          {"98 76 54 32", false, "", 0, "98765432", "98765432    ", ""},
                          {"+45 98 76 54 32", false, "", 0, "98765432", "98765432    ", ""},
                          {"+45 33 12 34 56", false, "", 4, "33123456", "", ""},
                          // The own country behind the international prefix is national.
                          {"0045 98765432", false, "", 0, "98765432", "98765432    ", ""},
                          {"112", false, kShort, 5, "", "", ""},
                      });
}

// Forms of one line that the library's national forms make one: "+33"
// keeps France's 0 in a closed plan, Australia's 13, 1300 and 1800
// numbers have no trunk prefix and are no local numbers of Sydney, the
// own country behind the international prefix is national, and dots and
// slashes are punctuation.
TEST(DialPlan, NationalFormsTheLibraryKnows) {
  const Node paris{{"EDITPHONE 1", "TRUNKPREFIX NONE", "INTLPREFIX 00", "COUNTRYCODE 33"},
                   {"0145678900"},
                   kTitle + "01 23 45 67 89\r\n",
                   true};
  runRows(paris, {
                     {"+33 1 2345 6789", false, "", 11, "0123456789", "", ""},
                     {"0033 123456789", false, "", 11, "0123456789", "", ""},
                     {"01.23.45.67.89", false, "", 11, "0123456789", "", ""},
                     {"+33 1 4567 8900", false, "", 4, "0145678900", "", ""},
                     {"+33 6 1234 5678", false, "", 0, "0612345678", "0612345678  ", ""},
                 });
  // Another account's 1300 line stored as an older door stored it.
  const Node sydney{
      {"EDITPHONE 1", "TRUNKPREFIX 0", "INTLPREFIX 0011", "COUNTRYCODE 61", "AREACODE 2"},
      {"021300123456", "0298131234"},
      kTitle,
      true};
  runRows(sydney, {
                      {"1300 123 456", false, "", 4, "1300123456", "", ""},
                      {"+61 1300 123 456", false, "", 4, "1300123456", "", ""},
                      {"13 12 34", false, "", 0, "131234", "131234      ", ""},
                      {"+61 1800 123 456", false, "", 0, "1800123456", "1800123456  ", ""},
                  });
  runRows(berlin(), {
                        {"030/1234567", false, "", 0, "1234567", "0301234567  ", ""},
                        {"0049 30 1234567", false, "", 0, "1234567", "0301234567  ", ""},
                    });
}

// Under a plan an entry may have twenty characters, so the international
// forms callers write with their blanks fit; one that fills the line is
// taken whole.
TEST(DialPlan, InternationalFormsFitTheLine) {
  const Node paris{{"EDITPHONE 1", "TRUNKPREFIX NONE", "INTLPREFIX 00", "COUNTRYCODE 33"},
                   {},
                   kTitle + "01 23 45 67 89\r\n",
                   true};
  runRows(paris, {
                     {"+33 1 23 45 67 89", false, "", 11, "0123456789", "", ""},
                     {"0033 1 23 45 67 89", false, "", 11, "0123456789", "", ""},
                     {"+33 (0)6 12 34 56 78", false, "", 0, "0612345678", "0612345678  ", ""},
                 });
  runRows(berlin(), {
                        {"+49 151 234 567 89", false, "", 7, "015123456789", "", ""},
                        {"+49 (0)30 123 456 78", false, "", 0, "12345678", "03012345678 ", ""},
                        // Thirteen digits: the record holds it without the trunk prefix.
                        {"0049 30 123 456 7890", false, "", 0, "1234567890", "301234567890", ""},
                        {"+44 (0)20 7946 0000", false, kInternational, 5, "", "", ""},
                    });
}

// Set-ups as doc/setups.md shows them: COUNTRYCODE brings the country's
// trunk and international prefixes; AREACODE names the own area. The rows
// are the library's example numbers of each type in the forms callers
// write them, the verified line and the bad number across their forms.
Node country(std::vector<std::string> settings, std::vector<std::string> directory = {},
             std::string badNumbers = {}) {
  settings.insert(settings.begin(), {"EDITPHONE 1", "LONGDISTANCE NOLDCALL"});
  return Node{settings, directory, kTitle + badNumbers, true};
}

const char* const kFromAbroad = "\r\nYou can't enter a number that begins with 00... Try again.";

TEST(CountryPlan, Germany) {
  runRows(country({"COUNTRYCODE 49", "AREACODE 30"}, {"030123456"}, "+49 1512 3456789\r\n"),
          {
              {"030 1234567", false, "", 0, "1234567", "0301234567  ", ""},
              {"1234567", false, "", 0, "1234567", "0301234567  ", ""},
              // A short local number of a small exchange.
              {"1234", false, "", 0, "1234", "0301234     ", ""},
              {"030 123456", false, "", 4, "030123456", "", ""},
              {"123456", false, "", 4, "030123456", "", ""},
              {"+49 30 123456", false, "", 4, "030123456", "", ""},
              {"0049 (0)30 123456", false, "", 4, "030123456", "", ""},
              {"030/12 34 56", true, "", 4, "030123456", "", ""},
              {"01512 3456789", false, "", 11, "015123456789", "", ""},
              {"0151-234-567-89", false, "", 11, "015123456789", "", ""},
              {"089 123456", false, "", 7, "089123456", "", ""},
              {"0800 1234567890", false, kLong, 5, "", "", ""},
              {"0900 1 234567", false, kCantEnter, 5, "09001234567: a premium-rate number", "", ""},
              {"+44 121 234 5678", false, kFromAbroad, 5, "", "", ""},
              {"0301234567890123", false, kLong, 5, "", "", ""},
              {"112 3456", false, kCantEnter, 5, "1123456: an emergency number", "", ""},
              {"0049 (0)30 1234567", false, "", 0, "1234567", "0301234567  ", ""},
          });
}

// A short local number is that line however the sysop, an older tool or
// the caller writes it: a bad-number entry and a record in the form it is
// dialled keep it from being called, and it is stored with its area code.
TEST(CountryPlan, GermanyShortLocalNumbers) {
  runRows(country({"COUNTRYCODE 49", "AREACODE 30"}, {"2345"}, "1234\r\n"),
          {
              {"1234", false, "", 11, "0301234", "", ""},
              {"030 1234", false, "", 11, "0301234", "", ""},
              {"+49 30 1234", false, "", 11, "0301234", "", ""},
              {"2345", false, "", 4, "0302345", "", ""},
              {"0049 30 2345", false, "", 4, "0302345", "", ""},
              {"3456", false, "", 0, "3456", "0303456     ", ""},
              {"089 1234", false, "", 7, "0891234", "", ""},
          });
}

TEST(CountryPlan, UnitedKingdom) {
  runRows(country({"COUNTRYCODE 44", "AREACODE 20"}, {"02079460000"}, "07400 123456\r\n"),
          {
              {"020 7946 0123", false, "", 0, "79460123", "02079460123 ", ""},
              {"7946 0123", false, "", 0, "79460123", "02079460123 ", ""},
              {"+44 (0)20 7946 0123", false, "", 0, "79460123", "02079460123 ", ""},
              {"7946 0000", false, "", 4, "02079460000", "", ""},
              {"0044 20 7946 0000", false, "", 4, "02079460000", "", ""},
              {"+44 7400 123456", false, "", 11, "07400123456", "", ""},
              {"0121 234 5678", false, "", 7, "01212345678", "", ""},
              {"0901 234 5678", false, kCantEnter, 5, "09012345678: a premium-rate number", "", ""},
              {"+33 1 23 45 67 89", false, kFromAbroad, 5, "", "", ""},
              {"999 1234", false, kCantEnter, 5, "9991234: an emergency number", "", ""},
              {"118 118", false, kCantEnter, 5, "118118: the service number 118118", "", ""},
          });
}

// France dials every number whole.
TEST(CountryPlan, France) {
  runRows(country({"COUNTRYCODE 33", "AREACODE 1", "LOCALDIAL WHOLE"}, {"0145678900"},
                  "+33 6 12 34 56 78\r\n"),
          {
              {"01 23 45 67 89", false, "", 0, "0123456789", "0123456789  ", ""},
              {"23 45 67 89", false, "", 0, "0123456789", "0123456789  ", ""},
              {"+33 1 23 45 67 89", false, "", 0, "0123456789", "0123456789  ", ""},
              {"01.45.67.89.00", false, "", 4, "0145678900", "", ""},
              {"0033 1 45 67 89 00", false, "", 4, "0145678900", "", ""},
              {"06 12 34 56 78", false, "", 11, "0612345678", "", ""},
              {"02 23 45 67 89", false, "", 7, "0223456789", "", ""},
              {"0 891 12 34 56", false, kCantEnter, 5, "0891123456: a premium-rate number", "", ""},
              {"0033 1 23 45 67 89", false, "", 0, "0123456789", "0123456789  ", ""},
              // Eight digits are a Paris line, dialled whole: no emergency call.
              {"112 12345", false, "", 0, "0111212345", "0111212345  ", ""},
              {"118 712", false, kCantEnter, 5, "", "", ""},
          });
}

TEST(CountryPlan, Australia) {
  runRows(country({"COUNTRYCODE 61", "AREACODE 2"}, {"0298765432"}, "0412 345 678\r\n"),
          {
              {"(02) 8765 4321", false, "", 0, "87654321", "0287654321  ", ""},
              {"8765 4321", false, "", 0, "87654321", "0287654321  ", ""},
              {"0011 61 2 8765 4321", false, "", 0, "87654321", "0287654321  ", ""},
              // The local part of the library's example begins with a service number.
              {"(02) 1234 5678", false, kCantEnter, 5, "12345678: the service number 1234", "", ""},
              {"+61 2 9876 5432", false, "", 4, "0298765432", "", ""},
              {"+61 412 345 678", false, "", 11, "0412345678", "", ""},
              {"1800 123 456", false, "", 0, "1800123456", "1800123456  ", ""},
              {"13 12 34", false, "", 0, "131234", "131234      ", ""},
              {"000 12345", false, kCantEnter, 5, "00012345: an emergency number", "", ""},
              {"03 9876 5432", false, "", 7, "0398765432", "", ""},
              {"1900 123 456", false, kCantEnter, 5, "1900123456: a premium-rate number", "", ""},
              {"0011 44 121 234 5678", false,
               "\r\nYou can't enter a number that begins with 0011... Try again.", 5, "", "", ""},
          });
}

TEST(CountryPlan, Netherlands) {
  runRows(country({"COUNTRYCODE 31", "AREACODE 10", "LOCALDIAL WHOLE"}, {"0101234567"}),
          {
              {"010 765 4321", false, "", 0, "0107654321", "0107654321  ", ""},
              {"765 4321", false, "", 0, "0107654321", "0107654321  ", ""},
              {"+31 10 123 4567", false, "", 4, "0101234567", "", ""},
              {"06 12345678", false, "", 7, "0612345678", "", ""},
              {"0906 1234", false, kCantEnter, 5, "09061234: a premium-rate number", "", ""},
          });
}

// Italy has no trunk prefix: every number is dialled whole, none is long
// distance, and fixed lines keep their 0 behind +39.
TEST(CountryPlan, Italy) {
  runRows(country({"COUNTRYCODE 39"}, {"0212345678"}),
          {
              {"06 1234 5678", false, "", 0, "0612345678", "0612345678  ", ""},
              {"+39 02 1234 5678", false, "", 4, "0212345678", "", ""},
              {"0039 02 12345678", false, "", 4, "0212345678", "", ""},
              {"312 345 6789", false, "", 0, "3123456789", "3123456789  ", ""},
              {"800 123 456", false, "", 0, "800123456", "800123456   ", ""},
              {"899 123 456", false, kCantEnter, 5, "899123456: a premium-rate number", "", ""},
          });
}

TEST(CountryPlan, Japan) {
  runRows(country({"COUNTRYCODE 81", "AREACODE 3", "LOCALDIAL WHOLE"}, {"0312345678"}),
          {
              {"03-8765-4321", false, "", 0, "0387654321", "0387654321  ", ""},
              {"010 81 3 1234 5678", false, "", 4, "0312345678", "", ""},
              {"1234-5678", false, "", 4, "0312345678", "", ""},
              {"090-1234-5678", false, "", 7, "09012345678", "", ""},
              {"0990-123-456", false, kCantEnter, 5, "0990123456: a premium-rate number", "", ""},
              {"010 1 201 555 0123", false,
               "\r\nYou can't enter a number that begins with 010... Try again.", 5, "", "", ""},
          });
}

// Russia's trunk prefix is 8, its international prefix 810.
TEST(CountryPlan, Russia) {
  runRows(
      country({"COUNTRYCODE 7", "AREACODE 495"}, {"84951234567"}),
      {
          {"8 (495) 765-43-21", false, "", 0, "7654321", "84957654321 ", ""},
          {"765-43-21", false, "", 0, "7654321", "84957654321 ", ""},
          {"+7 495 765-43-21", false, "", 0, "7654321", "84957654321 ", ""},
          {"+7 495 123-45-67", false, "", 4, "84951234567", "", ""},
          {"810 7 495 1234567", false, "", 4, "84951234567", "", ""},
          {"8 (912) 345-67-89", false, "", 7, "89123456789", "", ""},
          {"8 (809) 123-45-67", false, kCantEnter, 5, "88091234567: a premium-rate number", "", ""},
      });
}

// Hungary's trunk prefix is 06.
TEST(CountryPlan, Hungary) {
  runRows(country({"COUNTRYCODE 36", "AREACODE 1"}, {}, "06 1 234 5678\r\n"),
          {
              {"(06 1) 765 4321", false, "", 0, "7654321", "0617654321  ", ""},
              {"765 4321", false, "", 0, "7654321", "0617654321  ", ""},
              {"+36 1 234 5678", false, "", 11, "0612345678", "", ""},
              {"06 20 123 4567", false, "", 7, "06201234567", "", ""},
              {"06 90 123 456", false, kCantEnter, 5, "0690123456: a premium-rate number", "", ""},
          });
}

// Argentina's mobiles: "15" behind the area code in the country, "9" in
// front of it from abroad; thirteen digits, stored without the trunk
// prefix. Another account verified 15 2345-6789 in Buenos Aires.
TEST(CountryPlan, Argentina) {
  runRows(country({"COUNTRYCODE 54", "AREACODE 11"}, {"111523456789"}),
          {
              {"011 2345-6789", false, "", 0, "23456789", "01123456789 ", ""},
              {"2345-6789", false, "", 0, "23456789", "01123456789 ", ""},
              {"15 3456-7890", false, "", 0, "1534567890", "111534567890", ""},
              {"+54 9 11 3456 7890", false, "", 0, "1534567890", "111534567890", ""},
              {"15 2345-6789", false, "", 4, "0111523456789", "", ""},
              {"011 15 2345-6789", false, "", 4, "0111523456789", "", ""},
              {"+54 9 11 2345 6789", false, "", 4, "0111523456789", "", ""},
              {"0351 15 234 5678", false, "", 7, "0351152345678", "", ""},
              {"0600-123-4567", false, kCantEnter, 5, "06001234567: a premium-rate number", "", ""},
          });
}

}  // namespace
