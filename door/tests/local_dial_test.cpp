// Whole visits in North America with 10-digit local dialling (LOCALDIAL
// WHOLE): the own and the listed areas dialled with their ten digits and
// never asked about, toll-free numbers with the 1, the long-distance
// question only for the other areas; each row with what is refused,
// whether it is long distance (NOLDCALL refuses it and the log names the
// dial), what is dialled and what is stored. And the 7-digit record, the
// line of the own area, next to other areas' numbers that end with it.
#include "door/tests/number_path.h"

namespace {

using namespace number_path;

const char* const kCantEnter = "\r\nYou can't enter that number... Try again.";
const char* const kFirstDigit = "\r\nYou can't enter a 1 or 0 as your first digit... Try again.";

// New York: 212 and the six other area codes of the city, more than the
// five lines that count when local numbers are dialled by seven digits.
// Another account verified 212 987-6543, an older door stored 736-5000
// as seven digits, and 718 555-6666 is a bad number.
Node newYork() {
  return Node{
      {"EDITPHONE 1", "LONGDISTANCE NOLDCALL", "LOCALDIAL WHOLE", "AREACODE 212", "AREACODE 646",
       "AREACODE 718", "AREACODE 917", "AREACODE 347", "AREACODE 929", "AREACODE 332"},
      {"2129876543", "7365000"},
      kTitle + "7185556666\r\n",
      false,
      true};
}

TEST(LocalDial, NewYorkDialsTenDigits) {
  runRows(
      newYork(),
      {
          // The own and the listed areas: ten digits, local, not asked.
          {"212-555-0142", false, "", 0, "2125550142", "2125550142  ", "", 0},
          {"555-0142", false, "", 0, "2125550142", "2125550142  ", "", 0},
          {"1-212-555-0142", false, "", 0, "2125550142", "2125550142  ", "", 0},
          {"+1 212 555 0142", false, "", 0, "2125550142", "2125550142  ", "", 0},
          {"12125550142", true, "", 0, "2125550142", "2125550142  ", "", 0},
          {"(718) 555-0142", false, "", 0, "7185550142", "7185550142  ", "", 0},
          {"1 (332) 555-0142", false, "", 0, "3325550142", "3325550142  ", "", 0},
          // Another area: asked, long distance with the 1, or dialled whole.
          {"516-555-0142", false, "", 7, "15165550142", "", "", 'Y'},
          {"516-555-0142", false, "", 0, "5165550142", "5165550142  ", "", 'N'},
          // The library's example line of the United States, in New Jersey.
          {"+1 201-555-0123", false, "", 0, "2015550123", "2015550123  ", "", 'N'},
          // Toll free: with the 1, never long distance.
          {"800-555-1234", false, "", 0, "18005551234", "8005551234  ", "", 0},
          {"18885551234", true, "", 0, "18885551234", "8885551234  ", "", 0},
          // What the door never dials, in the new forms too.
          {"1-911-555-1234", false, kCantEnter, 5, "9115551234: an emergency number", "", ""},
          {"+1 900 555 1212", false, kCantEnter, 5, "9005551212: a premium-rate number", "", ""},
          {"411-5555", false, "", 0, "2124115555", "2124115555  ", "", 0},
          {"+44 20 7946 0123", false,
           "\r\nYou can't enter a number that begins with +... Try again.", 5, "", "", ""},
          {"1-012-555-0142", false, kFirstDigit, 5, "", "", ""},
          {"+1 555 0142", false, kFirstDigit, 5, "", "", ""},
          {"1-212-555-01", false, kFirstDigit, 5, "", "", ""},
          // The verified line, the 7-digit record and the bad number in
          // their forms; other areas' numbers that end with the record.
          {"+1 (212) 9876543", false, "", 4, "2129876543", "", ""},
          {"987-6543", false, "", 4, "2129876543", "", ""},
          {"1-212-736-5000", false, "", 4, "2127365000", "", ""},
          {"718 736 5000", false, "", 0, "7187365000", "7187365000  ", "", 0},
          {"646 736 5000", false, "", 0, "6467365000", "6467365000  ", "", 0},
          {"1 718 555 6666", false, "", 11, "7185556666", "", ""},
      });
}

// Toronto as doc/setups.md shows it: the overlays of 416 are local,
// 905 is not.
TEST(LocalDial, Toronto) {
  runRows(Node{{"EDITPHONE 1", "LOCALDIAL WHOLE", "AREACODE 416", "AREACODE 647", "AREACODE 437"},
               {},
               kTitle,
               false,
               true},
          {
              {"555-0142", false, "", 0, "4165550142", "4165550142  ", "", 0},
              {"+1 647 555 0142", false, "", 0, "6475550142", "6475550142  ", "", 0},
              {"905-555-0142", false, "", 0, "9055550142", "9055550142  ", "", 'N'},
              {"905-555-0142", false, "", 0, "19055550142", "9055550142  ", "", 'Y'},
              {"1 866 555 0142", false, "", 0, "18665550142", "8665550142  ", "", 0},
              {"911-555-0142", false, kCantEnter, 5, "9115550142: an emergency number", "", ""},
              // The library's examples for Canada: a New Brunswick line, toll free.
              {"(506) 234-5678", false, "", 0, "15062345678", "5062345678  ", "", 'Y'},
              {"+1 800 212 3456", false, "", 0, "18002123456", "8002123456  ", "", 0},
              {"(900) 212-3456", false, kCantEnter, 5, "9002123456: a premium-rate number", "", ""},
          });
}

// Without LOCALDIAL WHOLE a 7-digit record is the own area's line as
// well; with no AREACODE the door does not know its own area, and the
// record stands for the line of any area that ends with it.
TEST(LocalDial, ASevenDigitRecordIsALineOfTheOwnArea) {
  runRows(Node{{"EDITPHONE 1", "AREACODE 212"}, {"7365000"}, kTitle, false, true},
          {
              {"736-5000", false, "", 4, "2127365000", "", ""},
              {"212 736 5000", false, "", 4, "2127365000", "", ""},
              {"718 736 5000", false, "", 0, "7187365000", "7187365000  ", ""},
              {"646 736 5000", false, "", 0, "6467365000", "6467365000  ", ""},
          });
  runRows(Node{{"EDITPHONE 1"}, {"7365000"}, kTitle, false, true},
          {
              {"718 736 5000", false, "", 4, "7187365000", "", ""},
              {"646 736 5000", false, "", 4, "6467365000", "", ""},
          });
}

}  // namespace
