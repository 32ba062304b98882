// The configuration reader: the line syntax, every keyword's value form,
// default and mark, the number reading and the flag patterns.
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace config {
namespace {

using Field = std::function<std::string(const DoorConfig&)>;
using Mark = std::function<bool(const DoorConfig&)>;

template <typename T>
std::string show(const T& value) {
  std::ostringstream out;
  // A stream writes a std::uint8_t as a character, so a flag byte of 13 would come out as a
  // carriage return. Widened to int it reads "13".
  if constexpr (std::is_same_v<T, std::uint8_t>) {
    out << int{value};
  } else {
    out << value;
  }
  return out.str();
}

// The member pointer is a template argument, so each instantiation is a plain function that fits a
// Field, whatever the member's type.
template <auto field>
std::string get(const DoorConfig& c) {
  return show(c.*field);
}

// The counterpart of get for a bool member, in the shape a Mark needs.
template <auto mark>
bool is(const DoorConfig& c) {
  return c.*mark;
}

// The caller's current flag bytes as EXITINFO.BBS would give them: set A
// 0x0F, B 0x1F, C 0x2F, D 0x3F.
std::uint8_t currentFlags(int set, const std::string&) {
  // The shift binds tighter than the "|": set 2 gives 0x20 | 0x0F = 0x2F. A different byte for
  // each set shows up a reader that asks for the wrong one.
  return static_cast<std::uint8_t>(0x0F | set << 4);
}

// The new byte of one set, 0 for A to 3 for D, in decimal: 0x0D shows as "13".
template <int set>
std::string flagByte(const DoorConfig& c) {
  return show(c.newFlagBytes[set]);
}
template <int set>
bool flagMarked(const DoorConfig& c) {
  // A flag line has to set both its own set's mark and the one the four sets share; either alone
  // counts as unmarked.
  return c.flagSetConfigured[set] && c.flagPatternsConfigured;
}

// Written as "count,in use" and then "/code" for each slot that is filled: one AREACODE line with
// "416 x" gives "1,1/416 x", none gives "0,0".
std::string areaCodes(const DoorConfig& c) {
  std::string shown = std::to_string(c.areaCodeCount) + "," + std::to_string(c.areaCodesInUse());
  for (const std::string& code : c.areaCodes) {
    if (!code.empty()) shown += "/" + code;
  }
  return shown;
}
// The value, a slash, then the two marks as digits: "2/11" is the value 2 with both marks set,
// "/00" the untouched default.
std::string editPhone(const DoorConfig& c) {
  return c.editPhone + "/" + show(c.editAllowed) + show(c.replaceDataPhone);
}
// Each word is closed by a comma, so the joined text shows where one word ends and the next
// begins, and an empty list gives "".
std::string neverDial(const DoorConfig& c) {
  std::string shown;
  for (const std::string& word : c.neverDial) shown += word + ",";
  return shown;
}
std::string quickPhones(const DoorConfig& c) {
  std::string shown;
  for (const std::string& phone : c.quickPhones) shown += phone + ",";
  return shown;
}

// One row for each keyword. The field is read twice, before the line against byDefault and after
// it against stored, so the two texts should differ or the row proves nothing. A null mark means
// that the keyword has none.
struct KeywordCase {
  std::string keyword;
  std::string value;  // as written after the first blank
  std::string stored;
  std::string byDefault;
  Field field;
  Mark mark = nullptr;  // set by the keyword whatever its value
};

using C = DoorConfig;
// The rows must stand in the order of keywordNames(), which CasesCoverTheKeywordTable compares
// with them. Flag rows build on currentFlags: "x-" on A's 0x0F sets bit 0 and clears bit 1, giving
// 0x0D = 13; the same on D's 0x3F gives 0x3D = 61. A "|" becomes a carriage return in MODEMINIT,
// MODEMRESET, OFFHOOK and ONHOOK but stays as it is in DIALPREFIX and MODEMSUFFIX.
const std::vector<KeywordCase> kKeywords = {
    {"SYSOPNAME", " John  Smith |", " John  Smith |", "", get<&C::sysopName>},
    {"SYSNAME1", "The Board", "The Board", "", get<&C::sysName1>},
    {"SYSNAME2", "in Town ", "in Town ", "", get<&C::sysName2>},
    {"PORT", "2.5", "2", "0", get<&C::port>},
    {"DIALPREFIX", "atdt|", "ATDT|", "", get<&C::dialPrefix>},
    {"LONGDISTANCE", "noldcall", "NOLDCALL", "", get<&C::longDistanceMode>},
    {"MAXATTEMPTS", " 3", "3", "0", get<&C::maxAttempts>},
    {"MODEMTIMEOUT", "45.25", "45.25", "0", get<&C::modemTimeout>},
    {"USERTIMEOUT", "90.5", "90.5", "0", get<&C::userTimeout>},
    {"MODEMINIT", "atz|at&f|", "ATZ\rAT&F\r", "", get<&C::modemInit>},
    {"MODEMRESET", "atz|", "ATZ\r", "", get<&C::modemReset>},
    {"LOGPATH", "c:\\Logs\\ts.log", "c:\\Logs\\ts.log", "", get<&C::logPath>, is<&C::logEnabled>},
    {"LOGSTYLE", "fd", "fd", "BINK", get<&C::logStyle>},
    {"USERDIR", "Phone.Dir", "Phone.Dir", "", get<&C::userDir>, is<&C::phoneDirConfigured>},
    {"BADNUMBER", "bad.lst", "bad.lst", "", get<&C::badNumber>, is<&C::badNumberConfigured>},
    {"MODEMSUFFIX", "|x", "|X", "", get<&C::modemSuffix>},
    {"WAITTIME", "3.5", "4", "0", get<&C::waitTime>},
    {"OFFHOOK", "ath1|", "ATH1\r", "", get<&C::offHook>},
    {"ONHOOK", "ath0|", "ATH0\r", "", get<&C::onHook>},
    {"AREACODE", "416 x", "1,1/416 x", "0,0", areaCodes},
    {"YOURCODELD", "nostrip", "0", "1", get<&C::stripLocalToSeven>},
    {"EDITPHONE", "2", "2/11", "/00", editPhone},
    {"QUICKPHONE", "homephone", "HOMEPHONE,", "", quickPhones},
    {"EXITINFOPATH", "C:\\RA\\ExitInfo.Bbs", "C:\\RA\\ExitInfo.Bbs", "exitinfo.bbs",
     get<&C::exitInfoPath>},
    {"VALIDGOODBYE", "Valid.Txt", "Valid.Txt", "", get<&C::validGoodbye>},
    {"INVALIDGOODBYE", "Bad.Txt", "Bad.Txt", "", get<&C::invalidGoodbye>},
    {"LDGOODBYE", "Ld.Txt", "Ld.Txt", "", get<&C::ldGoodbye>},
    {"YOURCITYST", "Toronto, ON", "Toronto, ON", "", get<&C::yourCitySt>},
    {"HITANYKEY", "yes", "YES", "", get<&C::hitAnyKey>},
    {"SLOWMODEM", "off", "OFF", "", get<&C::slowModem>},
    {"DISPLAY", "direct", "DIRECT", "", get<&C::displayMode>},
    {"FOREGROUND", "14", "14", "0", get<&C::foreground>},
    {"BACKGROUND", "1", "1", "0", get<&C::background>},
    {"WINDOWFOREGROUND", "15", "15", "0", get<&C::windowForeground>},
    {"WINDOWBACKGROUND", "4", "4", "0", get<&C::windowBackground>},
    {"WINDOWFRAME", "2", "2", "0", get<&C::windowFrame>},
    {"SECLEVEL", "40000", "32767", "0", get<&C::secLevel>, is<&C::secLevelConfigured>},
    {"AFLAG", "x-", "13", "0", flagByte<0>, flagMarked<0>},
    {"BFLAG", "X-", "29", "0", flagByte<1>, flagMarked<1>},
    {"CFLAG", "X-", "45", "0", flagByte<2>, flagMarked<2>},
    {"DFLAG", "X-", "61", "0", flagByte<3>, flagMarked<3>},
    {"TIMELIMIT", "-40000", "-32768", "0", get<&C::timeLimit>, is<&C::timeLimitConfigured>},
    {"LDSTART", "2300", "2300", "0", get<&C::ldStart>, is<&C::ldWindowConfigured>},
    {"LDSTOP", "0700", "700", "0", get<&C::ldStop>},
    {"TWITLINE", "Bye now", "Bye now", "SYS ERROR - disconnecting . . .", get<&C::twitLine>},
    {"TRUNKPREFIX", "none", "NONE", "", get<&C::trunkPrefix>, is<&C::dialPlanConfigured>},
    {"INTLPREFIX", "00", "00", "", get<&C::intlPrefix>},
    {"COUNTRYCODE", "49", "49", "", get<&C::countryCode>},
    {"NEVERDIAL", " 0900\t tollfree  ", "0900,TOLLFREE,", "", neverDial},
    {"LOCALDIAL", "whole", "1", "0", get<&C::localDialWhole>},
};

std::string lowerCased(std::string text) {
  // std::tolower takes only EOF and values an unsigned char can hold; a plain char above 0x7F may
  // be negative, hence the cast.
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// Every field the keyword table reads, in one text, to tell whether a
// line changed anything at all.
std::string everything(const DoorConfig& c) {
  std::string shown;
  for (const KeywordCase& k : kKeywords) {
    // A set mark adds "*", so a line that sets a mark but leaves the value at its default still
    // changes the text.
    shown += k.field(c) + (k.mark && k.mark(c) ? "*" : "") + "\n";
  }
  // flagMarked needs both flags, so the shared one set on its own would not show in the rows; it
  // is added here by itself.
  return shown + show(c.logEnabled) + show(c.flagPatternsConfigured);
}

TEST(ConfigReader, EveryKeywordStoresItsFormAndSetsItsMark) {
  for (const KeywordCase& k : kKeywords) {
    SCOPED_TRACE(k.keyword);
    DoorConfig config;
    EXPECT_EQ(k.field(config), k.byDefault);
    // A row without a mark gives false here, as an empty std::function tests false and is not
    // called.
    EXPECT_FALSE(k.mark && k.mark(config));
    ConfigReader reader(config, currentFlags);
    // The keyword's case does not matter.
    reader.applyLine(lowerCased(k.keyword) + " " + k.value);
    EXPECT_EQ(k.field(config), k.stored);
    EXPECT_TRUE(!k.mark || k.mark(config));
  }
}

// The cases above name every keyword of the table, in its order.
TEST(ConfigReader, CasesCoverTheKeywordTable) {
  // The views point into the strings of kKeywords, which outlive the test. Comparing whole vectors
  // catches a keyword that is missing, extra or out of place.
  std::vector<std::string_view> named;
  for (const KeywordCase& k : kKeywords) named.push_back(k.keyword);
  EXPECT_EQ(named, keywordNames());
}

TEST(ConfigReader, EmptyValueStillSetsTheMark) {
  for (const KeywordCase& k : kKeywords) {
    if (!k.mark) continue;
    SCOPED_TRACE(k.keyword);
    DoorConfig config;
    // The blank after the keyword is needed: without it the line does not split and sets nothing,
    // as "PORT" shows in LinesThatSetNothing.
    ConfigReader(config, currentFlags).applyLine(k.keyword + " ");
    EXPECT_TRUE(k.mark(config));
  }
}

TEST(ConfigReader, LinesThatSetNothing) {
  const DoorConfig untouched;
  // Each line fails in its own way: no blank to split at, a blank in front that leaves the keyword
  // empty, a comment, a longer word that merely begins with a keyword, a tab in place of the
  // blank, an unknown keyword.
  for (const char* line :
       {"", "PORT", " PORT 3", "% PORT 3", "%", "PORTS 3", "PORT\t3", "NOSUCHKEY x", "\r"}) {
    SCOPED_TRACE(line);
    DoorConfig config;
    ConfigReader(config, currentFlags).applyLine(line);
    EXPECT_EQ(everything(config), everything(untouched));
  }
}

TEST(ConfigReader, SplitsAtTheFirstBlankAndKeepsTheValueAsWritten) {
  struct Case {
    std::string line;
    bool split;
    std::string key, value;
  };
  // Only the first blank separates, so a second one belongs to the value, as do blanks at the end.
  // The byte 0xE9 passes through unchanged: upper-casing leaves it alone.
  const Case cases[] = {
      {"sysopname John Smith", true, "SYSOPNAME", "John Smith"},
      {"SYSOPNAME  John", true, "SYSOPNAME", " John"},
      {"SYSOPNAME ", true, "SYSOPNAME", ""},
      {"SysOp\xE9 x ", true, "SYSOP\xE9", "x "},
      {" PORT 1", true, "", "PORT 1"},
      {"% SYSOPNAME John", false, "", ""},
      {"PORT", false, "", ""},
      {"PORT\t1", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ConfigLine out;
    // Stops the test on a mismatch, so that key and value are not compared for a line that did not
    // split as expected.
    ASSERT_EQ(splitConfigLine(c.line, out), c.split);
    if (!c.split) continue;
    EXPECT_EQ(out.key, c.key);
    EXPECT_EQ(out.value, c.value);
  }
}

// A line ends at LF, a CR right before it belongs to the ending, and a CR
// anywhere else ends a line too: no CR is left for a keyword or a value.
TEST(ConfigReader, LinesEndAtLfOrAtACrAndNoCrIsLeftInThem) {
  using Lines = std::vector<std::string>;
  const std::pair<std::string, Lines> cases[] = {
      {"SYSOPNAME Sam\r\nPORT 1\r\n", {"SYSOPNAME Sam", "PORT 1"}},
      {"SYSOPNAME Sam\nPORT 1", {"SYSOPNAME Sam", "PORT 1"}},
      {"SYSOPNAME Sam\rUSERDIR phone.dir\r", {"SYSOPNAME Sam", "USERDIR phone.dir"}},
      {"LOGPATH c:\\ts.log\r\r\nPORT 1", {"LOGPATH c:\\ts.log", "", "PORT 1"}},
      {"SYSOPNAME John \r\n", {"SYSOPNAME John "}},
      {"\r\n\n", {"", ""}},
      {"", {}},
  };
  // An ending closes a line and opens none: "\r\n\n" is two empty lines, not three. In "\r\r\n"
  // the first CR ends the path's line and the CR LF after it ends an empty one.
  for (const auto& [text, lines] : cases) EXPECT_EQ(configLines(text), lines) << text;
}

TEST(ConfigReader, ReadsNumbersLikeBasicAndRoundsHalfToEven) {
  // 400 digits are beyond the range of a double, so the reading has to hold such a number at the
  // limit and not overflow.
  const std::string many(400, '9');
  // A half goes to the even neighbour: 1.5 and 2.5 both give 2, and .5 gives 0. Reading stops at
  // the first character that does not fit, so "1e3" is 1, and only blanks may stand before the
  // sign or digits. The result is held to 16 bits: 32767.5 would round to 32768 and stays 32767.
  // The strings with a NUL are given their length, as the constructor would otherwise stop there.
  const std::pair<std::string, std::int16_t> cases[] = {
      {"1.5", 2},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-3.5", -4},
      {"0.51", 1},
      {"COM2", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {".5", 0},
      {"5.", 5},
      {"  +7", 7},
      {"\t7", 0},
      {"- 7", 0},
      {"12abc", 12},
      {std::string("3\0"
                   "9",
                   3),
       3},  // a NUL ends the number like any other letter
      {std::string("\0"
                   "9",
                   2),
       0},
      {"1.2.3", 1},
      {"1e3", 1},
      {"40000", 32767},
      {"-40000", -32768},
      {"32767.5", 32767},
      {"-32768.5", -32768},
      {many, 32767},
      {"-" + many, -32768},
      {"0." + std::string(400, '0') + "1", 0},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readInteger(text), expected);
  }
}

TEST(ConfigReader, SecondsKeepTheirFraction) {
  // 90.5 and 1.25 are exact in binary, so the results can be compared for equality. A number too
  // large for a float is held at its largest finite value, not infinity.
  const std::pair<std::string, float> cases[] = {
      {"90.5", 90.5f},
      {" 1.25x", 1.25f},
      {"abc", 0},
      {"-3", -3},
      {"1" + std::string(400, '0'), std::numeric_limits<float>::max()},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readSeconds(text), expected);
  }
}

TEST(ConfigReader, FlagPatterns) {
  struct Case {
    std::uint8_t current;
    std::string pattern;
    std::uint8_t expected;
  };
  // The first position is bit 0, the eighth bit 7. "X" or "1" sets the bit, "-" or "0" clears it,
  // "N" keeps it: "1-0X" on 0x00 sets bits 0 and 3, which is 0x09. In "-------X-" the eighth
  // position sets bit 7 and the ninth has no bit to clear.
  const Case cases[] = {
      {0x0F, "X-NNNNNN", 0x0D},
      {0x0F, "x-nnnnnn", 0x0D},  // lower case
      {0xA5, "NNNNNNNN", 0xA5},
      {0x00, "XXXXXXXX", 0xFF},
      {0x00, "11111111", 0xFF},
      {0xFF, "--------", 0x00},
      {0xFF, "00000000", 0x00},
      {0x00, "1-0X", 0x09},  // short: the missing positions keep the byte
      {0xF0, "X", 0xF1},
      {0x00, "NNNNNNNNX", 0x00},  // a ninth position is ignored
      {0x80, "-------X-", 0x80},
      {0x55, "?Z y*ab.", 0x55},  // anything else counts as "N"
      {0x3C, "", 0x3C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(applyFlagPattern(c.pattern, c.current), c.expected);
  }
}

TEST(ConfigReader, FlagLineReadsTheRecordFromThePathKnownAtThatLine) {
  std::vector<std::pair<int, std::string>> reads;
  // The bytes handed out for the first, second and third read, whatever set is asked for, so each
  // result below can be traced to one read.
  std::vector<std::uint8_t> answers = {0x00, 0xF1, 0x40};
  DoorConfig config;
  // The callback holds references to reads and answers, so both must outlive the reader. It notes
  // each call before it answers; the list therefore has to hold a byte for every flag line
  // applied.
  ConfigReader reader(config, [&](int set, const std::string& path) {
    reads.emplace_back(set, path);
    return answers[reads.size() - 1];
  });
  for (const char* line :
       {"AFLAG X", "EXITINFOPATH c:\\ra\\exitinfo.bbs", "AFLAG -", "CFLAG NNX"}) {
    reader.applyLine(line);
  }
  // The first AFLAG comes before EXITINFOPATH and so uses the default path. The record is read as
  // each flag line is applied, not once at the end.
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "exitinfo.bbs"}, {0, "c:\\ra\\exitinfo.bbs"}, {2, "c:\\ra\\exitinfo.bbs"}};
  EXPECT_EQ(reads, expected);
  // "-" clears bit 0 of the second answer, 0xF1. Had the line built on the first line's result,
  // 0x01, the byte would be 0x00.
  EXPECT_EQ(config.newFlagBytes[0], 0xF0);  // the later line, on the byte read for it
  // "NNX" keeps bits 0 and 1 and sets bit 2 of the third answer: 0x40 becomes 0x44.
  EXPECT_EQ(config.newFlagBytes[2], 0x44);
  EXPECT_EQ(config.flagSetConfigured, (std::array<bool, kFlagSets>{true, false, true, false}));
  EXPECT_TRUE(config.flagPatternsConfigured);
}

TEST(ConfigReader, RepeatedKeywords) {
  DoorConfig config;
  ConfigReader reader(config, currentFlags);
  for (const char* line : {"PORT 1", "PORT 3", "EDITPHONE 2", "EDITPHONE 0", "YOURCODELD NOSTRIP",
                           "YOURCODELD STRIP", "QUICKPHONE homephone", "QUICKPHONE 5551234",
                           "QUICKPHONE dataphone", "NEVERDIAL 0900", "NEVERDIAL 0137 mobile"}) {
    reader.applyLine(line);
  }
  // For a plain value the last line wins.
  EXPECT_EQ(config.port, 3);
  EXPECT_EQ(editPhone(config), "0/11");  // the marks of EDITPHONE 2 stay
  // NOSTRIP is not undone by a later STRIP: the field, true by default, stays false once cleared.
  EXPECT_FALSE(config.stripLocalToSeven);
  // The third QUICKPHONE line adds nothing to the two entries already held.
  EXPECT_EQ(quickPhones(config), "HOMEPHONE,5551234,");
  EXPECT_EQ(neverDial(config), "0900,0137,MOBILE,");  // every line adds its words
}

// Sixteen AREACODE lines are kept; dialled by their local part, the door
// uses the first five, as it always has.
TEST(ConfigReader, AreaCodesBeyondTheLimits) {
  DoorConfig config;
  ConfigReader reader(config, currentFlags);
  // The text areaCodes should give: 16 codes held, 5 in use, then each code in the order of its
  // line.
  std::string kept = "16,5";
  for (int code = 201; code <= 216; ++code) {
    reader.applyLine("AREACODE " + std::to_string(code));
    kept += "/" + std::to_string(code);
  }
  EXPECT_EQ(areaCodes(config), kept);
  const std::string before = everything(config);
  // The seventeenth code is dropped whole: it neither replaces an earlier one nor raises the
  // count.
  reader.applyLine("AREACODE 519");
  EXPECT_EQ(everything(config), before);
  reader.applyLine("LOCALDIAL WHOLE");
  // The number in use follows LOCALDIAL when it is asked for, so the codes past the fifth come
  // into use though their lines were read earlier; another value of LOCALDIAL brings it back to
  // five.
  EXPECT_EQ(config.areaCodesInUse(), 16);
  reader.applyLine("LOCALDIAL NO");
  EXPECT_EQ(config.areaCodesInUse(), 5);
}

// A value the door cannot use is refused at its line and not applied; a
// line the door ignores anyway (a comment, an unknown keyword) is never
// refused.
TEST(ConfigReader, RefusesValuesTheDoorCannotUse) {
  const std::string longest(kLongestValue, '9');
  struct Case {
    std::string line;
    std::string refusal;  // empty: taken
  };
  // The length limit is exact: 255 characters pass and 256 do not; "\\TS.LOG" adds 7 to 255 for
  // the 262. WAITTIME is judged after rounding: 32767.4 gives 32767 and passes, 32767.5 would give
  // 32768. It is refused where SECLEVEL is held at 32767. The message names the keyword in upper
  // case however the line wrote it.
  const Case cases[] = {
      {"DIALPREFIX " + longest, ""},
      {"DIALPREFIX " + longest + "9",
       "line 1: DIALPREFIX holds a value of 256 characters; the door takes at most 255"},
      {"SYSNAME1 " + std::string(100 * 1024, 'x'),
       "line 1: SYSNAME1 holds a value of 102400 characters; the door takes at most 255"},
      {"LOGPATH " + longest + "\\TS.LOG",
       "line 1: LOGPATH holds a value of 262 characters; the door takes at most 255"},
      {"% " + longest + longest, ""},
      {"NOSUCHKEY " + longest + longest, ""},
      {"WAITTIME 32767", ""},
      {"WAITTIME 32767.4", ""},
      {"WAITTIME -40000", ""},  // held as a wait of none
      {"WAITTIME 32767.5",
       "line 1: WAITTIME holds more seconds than the door can hold (32767 at most)"},
      {"waittime 1000000000",
       "line 1: WAITTIME holds more seconds than the door can hold (32767 at most)"},
  };
  for (const Case& c : cases) {
    // Cut short because one of the lines is over 100 KB long.
    SCOPED_TRACE(c.line.substr(0, 40));
    DoorConfig config;
    ConfigReader reader(config, currentFlags);
    const DoorConfig before = config;
    const std::optional<std::string> refused = reader.applyLine(c.line);
    // Checked apart from the text, since value_or("") would make a refusal with an empty message
    // look like a line that was taken.
    EXPECT_EQ(refused.has_value(), !c.refusal.empty());
    EXPECT_EQ(refused.value_or(""), c.refusal);
    if (!c.refusal.empty()) {
      // everything() shows the marks too, so a refused LOGPATH must leave logging off as well as
      // the path empty.
      EXPECT_EQ(everything(config), everything(before));
    }
  }
  DoorConfig config;
  ConfigReader reader(config, currentFlags);
  for (const char* line : {"% the node", "SYSOPNAME Sam", "PORT 1"})
    EXPECT_FALSE(reader.applyLine(line).has_value());
  // The reader counts every line it is given, the comment included, so this one is the fourth.
  const std::optional<std::string> refused = reader.applyLine("WAITTIME 99999");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->substr(0, 8), "line 4: ");
}

}  // namespace
}  // namespace config
