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

}  // namespace
