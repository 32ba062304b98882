// tscheck's reports on small configurations: a node set up right gets
// none; each case below adds or removes a few lines and must get exactly
// the reports it names, on the lines it names.
#include "tscheck/config_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "config/keywords.h"
#include "platform/serial/tests/tty_rig.h"
#include "platform/tests/temp_dir.h"

namespace tscheck {
namespace {

using std::string_literals::operator""s;

// A node's configuration without a fault; every file it names is there.
const std::vector<std::string> kGoodLines = {
    "SYSOPNAME Sam Sysop",    "PORT 0",
    "DIALPREFIX ATDT",        "MAXATTEMPTS 3",
    "MODEMTIMEOUT 45",        "USERTIMEOUT 120",
    "LOGPATH tessaly.log",    "USERDIR phone.dir",
    "BADNUMBER badnum.txt",   "QUICKPHONE DATAPHONE",
    "VALIDGOODBYE valid.txt", "INVALIDGOODBYE invalid.txt",
};
// Made in the node's directory before each check unless the case lists them in missingFiles. The
// log, the phone directory and the bad-number list that the good lines name are not made here.
const std::vector<std::string> kGoodFiles = {"valid.txt", "invalid.txt", "exitinfo.bbs"};

// A report expected at one of the case's own lines (1 = its first added
// line), or at line 0 for the file as a whole.
struct Expected {
  // Relative to the added lines, so a case stays right when good lines are dropped.
  // ReportsExactlyTheFaults adds the number of good lines kept; 0 is compared as it stands.
  int line;
  Severity severity;
  // Searched for inside the report, so a case can quote just the words that matter to it and leave
  // the rest of the sentence open.
  std::string text;  // a part of the report's text
};

// The tables fill this by position, so the order of the fields is part of every case: a new field
// belongs at the end with a default, or the braces of the cases below would land in the wrong
// fields.
struct Case {
  std::string name;
  std::vector<std::string> lines;      // added after the good lines
  // Compared with the word before the first blank of each good line. A case that gives a keyword
  // its own value drops the good line too, or it would also get a "given again" report.
  std::set<std::string> dropped = {};  // keywords whose good line is left out
  // Left empty, the case says that its lines must cause no warning and no error.
  std::vector<Expected> expected = {};
  // A name that ends in a slash makes a folder, one that ends in .bbs gets a good caller record,
  // and any other name gets a file of one byte.
  std::vector<std::string> files = {};         // made besides the good files
  // The node's path is appended to every entry, so an entry ends at its equals sign:
  // "TESSALY_DRIVE_C=" becomes drive C: at the scratch directory, whose name is not known when the
  // table is written.
  platform::Environment environment = {};      // DRIVE letters resolve below the node
  std::vector<std::string> missingFiles = {};  // good files left out
  // An empty string cannot stand for an empty file here, because it selects the good record; a
  // record that is too short is given as real bytes, such as ten NULs.
  std::string callerRecord = {};               // exitinfo.bbs; empty: a good record
  // Written after all the other files, so an entry here replaces a good file of the same name.
  std::vector<std::pair<std::string, std::string>> contents = {};  // files made with these bytes
};

// A RemoteAccess record of the layout's size for a caller with a password.
std::string callerRecord(const bbsfiles::ExitInfoLayout& layout, const std::string& password) {
  // The layout decides the record's size and where the fields lie, so the same helper makes
  // records for both RemoteAccess layouts used below.
  bbsfiles::ExitInfoRecord record(layout);
  record.setUserName("Jane Caller");
  record.setPassword(password);
  // Built from the whole range of bytes, not from a C string, so NUL bytes inside the record are
  // kept and its length stays that of the layout.
  return {record.bytes().begin(), record.bytes().end()};
}

// GoogleTest finds this by the argument's type and prints the case's name in its messages, instead
// of a dump of the structure with its record bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

using E = Expected;
// Short names for the two severities that the case tables expect; notes are removed before the
// comparison, so they need none.
constexpr Severity kError = Severity::error;
constexpr Severity kWarning = Severity::warning;

// Stands in for the real probe: it ignores the setting and touches no device, so the node tests
// give the same result on a machine with or without a serial port.
PortOutcome openedWithCarrier(const platform::PortSetting&) {
  // In order: opened, carrier, and no problem. With this outcome the port adds notes only, and no
  // fault of its own to a case.
  return {true, true, ""};
}

// A node in a scratch directory, the current one while the test runs, as
// the door runs in the node's directory.
class NodeTest : public ::testing::Test {
 protected:
  // The configurations name their files without a directory, so they are found only while the
  // scratch directory is the current one. The old directory must be saved before the change, since
  // TearDown has to return to it.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(node_.path());
  }
  // Runs before the fixture's members are destroyed, so the process has already left the scratch
  // directory when node_ goes away.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Makes the case's files and checks its configuration; goodCount gets
  // the number of good lines kept.
  std::vector<Report> check(const Case& c, int& goodCount) {
    // The files are made before the configuration is checked, since the reports depend on what is
    // on disk at that moment. Good files come first, then the case's own, then those with given
    // bytes.
    for (const std::string& file : kGoodFiles) {
      if (std::find(c.missingFiles.begin(), c.missingFiles.end(), file) == c.missingFiles.end()) {
        // Only the caller record is read for its contents by these cases; the goodbye files merely
        // have to be there, so a single byte will do for them.
        const bool record = file == "exitinfo.bbs";
        node_.write(file, !record ? "x"
                          : c.callerRecord.empty()
                              ? callerRecord(bbsfiles::kRemoteAccess1, "SECRET")
                              : c.callerRecord);
      }
    }
    for (const std::string& file : c.files) {
      // The last character is looked at directly, so a file name in a case must not be empty.
      if (file.back() == '/') {
        std::filesystem::create_directories(node_ / file);
      } else {
        // A second caller record, such as caller.bbs, has to be a valid one, or the case would get
        // reports on the record besides the one it is about.
        node_.write(
            file, file.ends_with(".bbs") ? callerRecord(bbsfiles::kRemoteAccess1, "SECRET") : "x");
      }
    }
    for (const auto& [file, bytes] : c.contents) node_.write(file, bytes);
    std::string text;
    // Reset here because one variable may serve several checks in a row, as in the loop over the
    // keyword table.
    goodCount = 0;
    for (const std::string& line : kGoodLines) {
      // "PORT 0" is cut at its blank to PORT and looked up in dropped. The cut is exact, so
      // dropping EDITPHONE would leave a keyword that merely begins like it.
      if (c.dropped.count(line.substr(0, line.find(' ')))) continue;
      // The lines end in CR LF, as in a DOS text file; LoneCarriageReturnsEndLinesAsForTheDoor
      // covers the other line end.
      text += line + "\r\n";
      ++goodCount;
    }
    for (const std::string& line : c.lines) text += line + "\r\n";
    platform::Environment environment;
    // A new list is built because the case is const and shared, and the path differs from one
    // scratch directory to the next.
    for (const std::string& entry : c.environment) environment.push_back(entry + node_.path());
    return checkConfig(text, environment, openedWithCarrier);
  }

  // Each test has its own fixture object and so its own directory; files made by one case cannot
  // be seen by another.
  platform::testing::TempDir node_;
  std::filesystem::path previous_;
};

// Compares the complete list, notes included, while the parameterised cases below leave notes out.
// A new note for a plain configuration therefore shows up here first. PORT is the second good
// line, which is where the 2 comes from.
TEST_F(NodeTest, AGoodNodeGetsOnlyNotes) {
  int goodCount = 0;
  EXPECT_EQ(
      check(Case{"Good", {}}, goodCount),
      (std::vector<Report>{
          {2, Severity::note, "PORT 0 is COM1: TESSALY_COM1 is not set, so the line is /dev/ttyS0"},
          {2, Severity::note, "COM1 opens; carrier detect is on"},
          {0, Severity::note,
           "EXITINFOPATH \"exitinfo.bbs\": read as the 476-byte RemoteAccess 1.x record"},
          {0, Severity::note,
           "no MODEMINIT: the modem keeps the settings it has; it should answer no calls (S0=0), "
           "report carrier (&C1) and hang up when DTR drops (&D2)"}}));
}

TEST_F(NodeTest, AnExistingFileThatCannotBeWritten) {
  // The superuser is not held back by permission bits, so the write test would succeed and the
  // expected report would be missing. Skipping shows that plainly instead of failing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  // The file has to exist before its permissions can be taken away. The helper does not make
  // phone.dir itself, so the read-only file is still in place when the configuration is checked.
  node_.write("phone.dir", "");
  // Leaves the owner the right to read and nothing else, so opening the file for writing fails
  // with EACCES, whose text is the "Permission denied" expected below.
  std::filesystem::permissions(node_ / "phone.dir", std::filesystem::perms::owner_read);
  int goodCount = 0;
  std::vector<Report> reports = check(Case{"ReadOnly", {}}, goodCount);
  // USERDIR is the eighth of the good lines, all of which are kept here. Adding a good line before
  // it, or moving it, changes this number.
  EXPECT_EQ(reports.front(),
            (Report{8, Severity::error,
                    "USERDIR \"phone.dir\": Permission denied: the door cannot write it"}));
}

TEST(CheckText, AByteOrderMarkAndControlCharactersAreShown) {
  // A hex escape runs on for as long as hex digits follow, so the characters after the escapes
  // matter: the percent sign ends the mark's last byte, and the blank ends the control character.
  std::vector<Report> reports = checkConfig(
      "\xEF\xBB\xBF% written by an editor\r\nSYSNAME1\x01 x\r\n", {}, openedWithCarrier);
  // The text lacks the required keywords, so more reports may follow and only the first two are
  // compared. The size is asserted because a shorter list would be indexed past its end.
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports[0], (Report{1, Severity::warning,
                                "the file starts with a UTF-8 byte-order mark: the door takes it "
                                "as part of the first line, and so does not read that line as "
                                "written"}));
  // The control character stands before the blank and so belongs to the keyword. It is shown as
  // <0x01>, since a raw byte would be invisible in the message.
  EXPECT_EQ(reports[1].text,
            "unknown keyword \"SYSNAME1<0x01>\" (nearest known: SYSNAME1): the door ignores "
            "this line");
}

// Joins the scratch directory of NodeTest with a Case as the parameter, so every case in the
// tables runs as a test of its own in a fresh node.
class CheckTest : public NodeTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CheckTest, ReportsExactlyTheFaults) {
  const Case& c = GetParam();
  int goodCount = 0;
  std::vector<Report> reports = check(c, goodCount);
  // Even a good node gets notes, on the port and the caller record for example, and they would
  // have to be repeated in each table. Only warnings and errors are counted and compared.
  std::erase_if(reports, [](const Report& r) { return r.severity == Severity::note; });

  // The counts must agree before the loop, which indexes both lists with the same number. An
  // assertion ends the test here, so a missing report cannot lead to a read past the end. The
  // lambda is called at once and lists all reports, which shows at a glance which one is too many
  // or too few.
  ASSERT_EQ(reports.size(), c.expected.size()) << [&] {
    std::string all;
    for (const Report& r : reports) all += "\n  " + formatReport("ts.cfg", r);
    return all;
  }();
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // The lists are compared position by position, so a case names its faults in the order they
    // are reported, not just as a set.
    const Expected& e = c.expected[i];
    EXPECT_EQ(reports[i].line, e.line == 0 ? 0 : goodCount + e.line) << reports[i].text;
    EXPECT_EQ(reports[i].severity, e.severity) << reports[i].text;
    // The report's full text goes into the message together with the missing part, so a changed
    // wording can be seen without running the checker by hand.
    EXPECT_NE(reports[i].text.find(e.text), std::string::npos)
        << reports[i].text << "\n  lacks: " << e.text;
  }
}

// Shared by two cases in different tables, since there are two ways to have long-distance calls
// refused: LONGDISTANCE NOLDCALL, and a window of LDSTART and LDSTOP that does refuse some hours.
const char* const kNoLdGoodbye =
    "no LDGOODBYE: a refused long-distance call-back ends with ERRORLEVEL 1 instead of 7";

INSTANTIATE_TEST_SUITE_P(
    Lines, CheckTest,
    ::testing::Values(
        Case{"UnknownKeywordNamesTheNearest",
             {"MAXATTEMPT 5"},
             {},
             {E{1, kWarning,
                "unknown keyword \"MAXATTEMPT\" (nearest known: MAXATTEMPTS): the door ignores "
                "this line"}}},
        Case{"TabAfterTheKeyword",
             {"SYSNAME1\tThe Board", "SYSOPNAME\tSam"},
             {"SYSOPNAME"},
             {E{1, kError, "SYSNAME1 is followed by a tab: only a blank ends a keyword"},
              E{2, kError, "SYSOPNAME is followed by a tab"},
              E{0, kError, "no SYSOPNAME: the door ends every run with ERRORLEVEL 3"}}},
        Case{"KeywordAlone",
             {"modemsuffix"},
             {},
             {E{1, kWarning,
                "MODEMSUFFIX stands alone: the door ignores a keyword without a "
                "blank after it"}}},
        Case{"LineStartingWithABlank",
             {" SYSNAME2 The Board", "   ", "% SYSNAME2 a comment", ""},
             {},
             {E{1, kWarning, "the line starts with a blank or a tab"}}}),
    [](const auto& info) { return info.param.name; });

// Words count only as written, so a blank at the end of "NOLDCALL " makes it another value.
// Numbers are read as far as they go: "2s" gives 2 and a rest. A half goes to the even neighbour,
// 2.5 to 2 and -1.5 to -2. SECLEVEL -1 wraps to 65535 in sixteen bits. In ValuesTheDoorRefuses the
// length is the 4 of ATDT plus 100 * 1024 commas, 102404; 255 characters and 32767 seconds sit
// exactly on the limits and pass. Of the flag patterns, the lower-case "x-n10NNN" has eight
// characters and gets no report, while nine characters or a Y do.
INSTANTIATE_TEST_SUITE_P(
    Values, CheckTest,
    ::testing::Values(
        Case{"BlankAfterNoLdCall",
             {"LONGDISTANCE NOLDCALL ", "LDGOODBYE valid.txt"},
             {},
             {E{1, kError,
                "LONGDISTANCE \"NOLDCALL \": a blank after NOLDCALL belongs to the value, so it "
                "is not NOLDCALL and long-distance call-backs are not refused"}}},
        Case{"BlanksAroundWords",
             {"DISPLAY DIRECT ", "YOURCODELD  NOSTRIP", "MODEMRESET NOATZ ", "HITANYKEY  YES ",
              "SLOWMODEM OFF ", "QUICKPHONE HOMEPHONE "},
             {},
             {E{1, kError, "so it is not DIRECT and the local screen is printed as plain lines"},
              E{2, kError, "a blank before NOSTRIP belongs to the value"},
              E{3, kError, "so it is not NOATZ and the value itself is sent to the modem"},
              E{4, kError, "the blanks around YES belong to the value"},
              E{5, kError, "so it is not OFF and MODEMINIT is sent one character at a time"},
              E{6, kError, "so it is not HOMEPHONE and the menu offers the text itself"}}},
        Case{"WordsReadAsWritten",
             {"LOGSTYLE fd", "EDITPHONE 2 ", "QUICKPHONE dataphone"},
             {},
             {E{1, kError,
                "only FD in capitals counts, so it is not FD and the log gets the "
                "BINK layout"},
              E{2, kError, "so it is not 2 and the caller may not type a new number"}}},
        Case{"ValuesOutsideTheKnownWords",
             {"LONGDISTANCE NOLD", "LOGSTYLE OPUS", "EDITPHONE 3", "DISPLAY FOSSIL"},
             {},
             {E{1, kWarning,
                "LONGDISTANCE \"NOLD\": neither NOLDCALL nor LDCALL: it has no "
                "effect"},
              E{2, kWarning, "neither BINK nor FD: the log gets the BINK layout"},
              E{3, kWarning, "neither 0, 1 nor 2: the caller may not type a new number"}}},
        Case{"NoLdCallNeedsLdGoodbye", {"LONGDISTANCE NOLDCALL"}, {}, {E{0, kError, kNoLdGoodbye}}},
        Case{"Numbers",
             {"WAITTIME two", "WAITTIME 2s", "FOREGROUND 40000", "BACKGROUND 2.5",
              "WINDOWFRAME -1.5", "SECLEVEL -1", "WINDOWFOREGROUND  "},
             {},
             {E{1, kError, "WAITTIME \"two\": does not read as a number, so the door takes 0"},
              E{2, kWarning, "WAITTIME \"2s\": reads as 2; the door ignores the rest, \"s\""},
              E{2, kWarning, "WAITTIME given again: this line replaces line"},
              E{3, kError,
                "FOREGROUND \"40000\": beyond what the door can hold, so it takes "
                "32767"},
              E{4, kWarning, "BACKGROUND \"2.5\": rounded to 2"},
              E{5, kWarning, "WINDOWFRAME \"-1.5\": rounded to -2"},
              E{6, kWarning,
                "SECLEVEL \"-1\": the caller record holds no negative numbers: the "
                "door writes 65535"},
              E{7, kWarning, "WINDOWFOREGROUND \" \": no number, so the door takes 0"}}},
        // Refused by the door at their lines, each reported once and
        // without the value; 255 characters and 32767 seconds are taken.
        Case{"ValuesTheDoorRefuses",
             {"DIALPREFIX ATDT" + std::string(100 * 1024, ','), "WAITTIME 32767.5",
              "SYSNAME1 " + std::string(255, 'x'), "WAITTIME 32767"},
             {"DIALPREFIX"},
             {E{1, kError,
                "DIALPREFIX holds a value of 102404 characters; the door takes at most 255: the "
                "door ends every run at this line with ERRORLEVEL 1"},
              E{2, kError, "WAITTIME holds more seconds than the door can hold (32767 at most)"},
              E{4, kWarning, "WAITTIME given again"}}},
        Case{"SecondsBeyondTheFloat",
             {"USERTIMEOUT 1" + std::string(40, '0')},
             {"USERTIMEOUT"},
             {E{1, kError, "beyond what the door can hold, so it takes 3.40282e+38"}}},
        Case{"FlagPatterns",
             {"AFLAG XN", "BFLAG XNNNNNNNN", "CFLAG XYNNNNNN", "DFLAG x-n10NNN"},
             {},
             {E{1, kWarning, "AFLAG \"XN\": a pattern is eight of X or 1"}, E{2, kWarning, "BFLAG"},
              E{3, kWarning, "CFLAG"}}},
        Case{"FileNameWithABlank",
             {"LDGOODBYE valid.txt "},
             {},
             {E{1, kWarning, "the blanks at the ends belong to the file name"},
              E{1, kWarning, "LDGOODBYE \"valid.txt \": No such file or directory"}}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Settings, CheckTest,
    ::testing::Values(
        Case{"GivenTwice",
             {"SYSNAME1 One", "SYSNAME1 Two", "EDITPHONE 2", "EDITPHONE 0", "YOURCODELD NOSTRIP",
              "YOURCODELD STRIP"},
             {},
             {E{2, kWarning, "SYSNAME1 given again: this line replaces line 13"},
              E{4, kWarning,
                "EDITPHONE given again (first at line 15): the status lines show the "
                "last value, but a 1 or 2 on any EDITPHONE line allows editing"},
              E{6, kWarning,
                "YOURCODELD given again (first at line 17): a NOSTRIP on any of its "
                "lines holds"}}},
        Case{"SixthAreaCodeAndThirdQuickPhone",
             {"AREACODE 217", "AREACODE 309", "AREACODE 312", "AREACODE 618", "AREACODE 815",
              "AREACODE 630", "QUICKPHONE HOMEPHONE", "QUICKPHONE 5551234", "YOURCODELD NOSTRIP"},
             {},
             {E{6, kWarning,
                "a sixth AREACODE: dialling local numbers by their local part the door uses five "
                "and ignores this one; LOCALDIAL WHOLE uses sixteen"},
              E{8, kWarning, "a third QUICKPHONE: the menu offers the first two only"}}},
        // Dialled whole, every later area code is dialled as its own line,
        // up to sixteen of them.
        Case{"TenDigitDialling",
             {"LOCALDIAL WHOLE", "AREACODE 212", "AREACODE 646", "AREACODE 718", "AREACODE 917",
              "AREACODE 347", "AREACODE 929", "YOURCODELD NOSTRIP"},
             {},
             {E{8, kWarning, "YOURCODELD has no effect with LOCALDIAL WHOLE"}}},
        Case{"TenDigitDiallingWithoutTheOwnAreaCode",
             {"LOCALDIAL whole ", "LOCALDIAL WHOLE", "AREACODE 21"},
             {},
             {E{1, kError, "so it is not WHOLE and local numbers are dialled by their local part"},
              E{2, kWarning, "LOCALDIAL given again: this line replaces line"},
              E{2, kWarning, "LOCALDIAL WHOLE without a three-digit AREACODE"},
              E{3, kWarning, "AREACODE \"21\": not three digits"}}},
        Case{"MissingSysopName", {}, {"SYSOPNAME"}, {E{0, kError, "no SYSOPNAME"}}},
        Case{"EmptySysopName",
             {"SYSOPNAME "},
             {"SYSOPNAME"},
             {E{1, kError, "SYSOPNAME \"\": the door ends every run with ERRORLEVEL 3"}}},
        Case{"MissingTimeLimitsAndAttempts",
             {},
             {"USERTIMEOUT", "MAXATTEMPTS", "MODEMTIMEOUT"},
             {E{0, kError,
                "no USERTIMEOUT: the caller has no time for an answer, so every visit "
                "ends at the first question with ERRORLEVEL 8"},
              E{0, kError,
                "no MAXATTEMPTS: the door never dials, so every caller but a local "
                "one ends unverified with ERRORLEVEL 2"},
              E{0, kError, "no MODEMTIMEOUT: each dial gives up one clock tick after it starts"}}},
        Case{"ZeroTimeLimitsAndAttempts",
             {"USERTIMEOUT 0", "MAXATTEMPTS 0"},
             {"USERTIMEOUT", "MAXATTEMPTS"},
             {E{1, kError, "USERTIMEOUT \"0\": the caller has no time for an answer"},
              E{2, kError, "MAXATTEMPTS \"0\": the door never dials"}}},
        Case{"NoDialPrefix",
             {},
             {"DIALPREFIX"},
             {E{0, kWarning,
                "no DIALPREFIX: the modem is "
                "sent the bare number"}}},
        Case{"WindowThatNeverRefuses",
             {"LDSTART 900", "LDSTOP 1700"},
             {},
             {E{1, kWarning,
                "LDSTART 900 and LDSTOP 1700 never refuse a long-distance "
                "call-back"}}},
        Case{"WindowThatRefusesNeedsLdGoodbye",
             {"LDSTART 2300", "LDSTOP 700"},
             {},
             {E{0, kError, kNoLdGoodbye}}},
        Case{"WindowTimes",
             {"LDSTART 1875", "LDSTOP 2400", "LDGOODBYE valid.txt"},
             {},
             {E{1, kWarning, "LDSTART 1875 is not a time of day as HHMM"},
              E{1, kWarning, "never refuse"},
              E{2, kWarning, "LDSTOP 2400 is not a time of day as HHMM"}}},
        Case{"StopWithoutStart",
             {"LDSTOP 700"},
             {},
             {E{1, kWarning, "LDSTOP has no effect without LDSTART"}}},
        Case{"NoNumberToOffer",
             {"EDITPHONE 0"},
             {"QUICKPHONE"},
             {E{0, kError, "no QUICKPHONE and no EDITPHONE 1 or 2: the menu offers no number"}}},
        Case{"EditingIsANumberToOffer", {"EDITPHONE 1"}, {"QUICKPHONE"}, {}}),
    [](const auto& info) { return info.param.name; });

// Most cases here reach the later fields of Case, so the empty braces count: after the expected
// reports come files, environment, missingFiles and callerRecord. A caller record that is absent
// is a warning, as the BBS writes it for each call, but an absent folder is an error.
// "ra\exitinfo.bbs" is shown with its path ra/exitinfo.bbs, since DOS names are mapped to
// lower-case paths with slashes. With TESSALY_DRIVE_C set to the node, C:\BBS\PHONE.DIR lies in
// the folder bbs made for the case, and c:\Valid.TXT finds the good valid.txt, so neither is
// reported.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckTest,
    ::testing::Values(
        Case{"GoodbyeFiles",
             {"VALIDGOODBYE nothere.txt", "INVALIDGOODBYE "},
             {"VALIDGOODBYE", "INVALIDGOODBYE"},
             {E{1, kError,
                "VALIDGOODBYE \"nothere.txt\": No such file or directory: a verified "
                "caller is not upgraded, and the run ends with ERRORLEVEL 1"},
              E{2, kError,
                "INVALIDGOODBYE is empty: a caller who is not verified ends with "
                "ERRORLEVEL 1 instead of 2"}}},
        Case{"GoodbyeNotGiven",
             {},
             {"VALIDGOODBYE"},
             {E{0, kError, "no VALIDGOODBYE: a verified caller is not upgraded"}}},
        Case{"CallerRecordMissingIsNormalBetweenCalls",
             {},
             {},
             {E{0, kWarning,
                "EXITINFOPATH \"exitinfo.bbs\": not there now; the BBS must write "
                "it for the caller before it runs the door"}},
             {},
             {},
             {"exitinfo.bbs"}},
        Case{"CallerRecordTooShort",
             {},
             {},
             {E{0, kWarning,
                "EXITINFOPATH \"exitinfo.bbs\": holds 10 bytes, too few for a caller record "
                "(476 or more): a run on it now ends with ERRORLEVEL 1"}},
             {},
             {},
             {},
             std::string(10, '\0')},
        Case{"CallerRecordWithoutPassword",
             {},
             {},
             {E{0, kWarning, "its password is empty: Enter alone passes the password prompt"}},
             {},
             {},
             {},
             callerRecord(bbsfiles::kRemoteAccess1, "")},
        Case{"RemoteAccess2RecordWithItsPassword",
             {},
             {},
             {},
             {},
             {},
             {},
             callerRecord(bbsfiles::kRemoteAccess2, "SECRET")},
        Case{"RemoteAccess2RecordWithOnlyACrc",
             {},
             {},
             {E{0, kError,
                "its plain password is empty (RemoteAccess 2.0x keeps only a CRC of it), so no "
                "password can be checked: a run on it ends with ERRORLEVEL 1"}},
             {},
             {},
             {},
             callerRecord(bbsfiles::kRemoteAccess2, "")},
        Case{"CallerRecordInAMissingFolder",
             {"EXITINFOPATH ra\\exitinfo.bbs"},
             {},
             {E{1, kError,
                "EXITINFOPATH \"ra\\exitinfo.bbs\" (ra/exitinfo.bbs): its folder ra "
                "does not exist: every run ends with ERRORLEVEL 1"}}},
        Case{"CallerRecordThatIsAFolder",
             {"EXITINFOPATH RA"},
             {},
             {E{1, kError, "EXITINFOPATH \"RA\" (ra): a folder, not a file"}},
             {"ra/"}},
        Case{"FlagLineBeforeExitInfoPath",
             {"AFLAG XNNNNNNN", "EXITINFOPATH caller.bbs"},
             {},
             {E{1, kError,
                "this flag line reads the caller record from \"exitinfo.bbs\", the "
                "EXITINFOPATH known here; EXITINFOPATH \"caller.bbs\" comes later: the door "
                "ends every run with ERRORLEVEL 1 where that file is not there, and takes the "
                "kept flags (N) from it where it is"}},
             {"caller.bbs"}},
        Case{"WrittenFilesNeedTheirFolders",
             {"USERDIR nodir/phone.dir", "LOGPATH logs", "BADNUMBER valid.txt/bad.txt"},
             {"USERDIR", "LOGPATH", "BADNUMBER"},
             {E{1, kError,
                "USERDIR \"nodir/phone.dir\": its folder nodir does not exist: the "
                "door cannot write it"},
              E{2, kError, "LOGPATH \"logs\": a folder, not a file: the door cannot write it"},
              E{3, kError, "BADNUMBER \"valid.txt/bad.txt\": valid.txt is not a folder"}},
             {"logs/"}},
        Case{"WrittenFilesNotGiven",
             {},
             {"USERDIR", "LOGPATH", "BADNUMBER"},
             {E{0, kWarning, "no LOGPATH: nothing is logged"},
              E{0, kWarning, "no USERDIR: numbers are not checked for duplicates"},
              E{0, kWarning, "no BADNUMBER: numbers are not checked against a bad-number list"}}},
        Case{"DriveLetterWithoutItsDirectory",
             {"USERDIR C:\\BBS\\PHONE.DIR"},
             {"USERDIR"},
             {E{1, kError,
                "USERDIR \"C:\\BBS\\PHONE.DIR\": drive C: has no TESSALY_DRIVE_C, so "
                "the door looks for the file in the current directory"}},
             {"bbs/"}},
        Case{"DriveLetterThroughItsDirectory",
             {"USERDIR C:\\BBS\\PHONE.DIR", "VALIDGOODBYE c:\\Valid.TXT"},
             {"USERDIR", "VALIDGOODBYE"},
             {},
             {"bbs/"},
             {"TESSALY_DRIVE_C="}}),
    [](const auto& info) { return info.param.name; });

// A tab is part of a value as a blank is, and a value that reads as
// something else than it says is an error where it undoes the line.
INSTANTIATE_TEST_SUITE_P(
    AsTheDoorReads, CheckTest,
    ::testing::Values(
        Case{"TrailingTabs",
             {"LONGDISTANCE NOLDCALL\t", "LDGOODBYE valid.txt", "QUICKPHONE DATAPHONE\t",
              "USERDIR phone.dir\t", "DISPLAY \tDIRECT "},
             {"USERDIR"},
             {E{1, kError,
                "LONGDISTANCE \"NOLDCALL<TAB>\": a tab after NOLDCALL belongs to the value, so "
                "it is not NOLDCALL and long-distance call-backs are not refused"},
              E{3, kError,
                "QUICKPHONE \"DATAPHONE<TAB>\": a tab after DATAPHONE belongs to the value, so "
                "it is not DATAPHONE and the menu offers the text itself as a phone number"},
              E{4, kWarning,
                "USERDIR \"phone.dir<TAB>\": the tabs at the ends belong to the file name, so "
                "the door uses a file whose name has them"},
              E{5, kError,
                "DISPLAY \"<TAB>DIRECT \": the blanks and tabs around DIRECT belong to the "
                "value"}}},
        Case{"EmptySecLevel",
             {"SECLEVEL "},
             {},
             {E{1, kError,
                "SECLEVEL \"\": no number, so the door takes 0: every verified caller gets "
                "security level 0"}}},
        Case{"TimeWithAColon",
             {"LDSTART 18:00", "LDSTOP 0700", "LDGOODBYE valid.txt"},
             {},
             {E{1, kError,
                "LDSTART \"18:00\": reads as 18, the time 00:18; the door ignores the rest, "
                "\":00\": write the time as HHMM"},
              E{1, kWarning, "LDSTART 18 and LDSTOP 700 never refuse a long-distance call-back"}}}),
    [](const auto& info) { return info.param.name; });

// What the keyword table says of each keyword, tscheck checks: a value
// that only looks like a meaningful word, one outside the words it should
// be, a number that is none, blanks at the end of a file name, a short
// flag pattern.
TEST_F(NodeTest, EveryKeywordIsCheckedAsTheTableDescribesIt) {
  // Goes through the table itself instead of a list of names, so a keyword added there is tested
  // without a change here. Each property of a keyword adds the value that breaks it and the words
  // its report must contain.
  for (const config::Keyword& keyword : config::keywords()) {
    const std::string key(keyword.name);
    std::vector<std::pair<std::string, std::string>> probes;  // value, part of the report
    for (const config::MeaningfulWord& word : keyword.words) {
      // A word without a text for the other case has no consequence to report, so it gets no
      // probe. For NOLDCALL the probe is the word with a blank after it, and the report must say
      // "so it is not NOLDCALL".
      if (!word.otherwise.empty()) {
        probes.emplace_back(std::string(word.word) + " ", "so it is not " + std::string(word.word));
      }
    }
    // The table names values for everything outside its words only where such a value is worth a
    // report; ZZZ is meant to match no keyword's words.
    if (!keyword.otherValues.empty()) probes.emplace_back("ZZZ", ": neither ");
    if (keyword.isNumber()) probes.emplace_back("many", "does not read as a number");
    if (keyword.form == config::ValueForm::file) {
      probes.emplace_back("name.txt ", "belong to the file name");
    }
    // Two characters are too few for a pattern of eight, although X itself is a valid character,
    // so it is the length that is tested.
    if (keyword.form == config::ValueForm::flagPattern) probes.emplace_back("XX", "a pattern is");
    for (const auto& [value, part] : probes) {
      // One test covers many keywords, so a failure has to name the keyword and value it belongs
      // to; the trace is added to each message in this round of the loop.
      SCOPED_TRACE(key + " " + value);
      int goodCount = 0;
      const std::vector<Report> reports = check(Case{key, {key + " " + value}, {key}}, goodCount);
      // One fitting report at the probe's line is enough. Others are allowed, because an odd value
      // can also cause faults elsewhere, such as a file that is not there.
      EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [&](const Report& report) {
        return report.line == goodCount + 1 && report.text.find(part) != std::string::npos;
      }));
    }
  }
}

// Lone CRs end lines for the door as CR LF does: the same file, read the
// same.
TEST_F(NodeTest, LoneCarriageReturnsEndLinesAsForTheDoor) {
  int goodCount = 0;
  // Run first, as it also makes the files in the scratch directory. The second check calls
  // checkConfig directly and relies on finding the same files there.
  const std::vector<Report> withCrLf = check(Case{"CrLf", {"SYSNAME1 The Board"}}, goodCount);
  std::string text;
  // Every line gets a CR and nothing else. If a lone CR did not end a line, the whole text would
  // be a single SYSNAME-like value and the line numbers of the reports would differ.
  for (const std::string& line : kGoodLines) text += line + "\r";
  text += "SYSNAME1 The Board\r";
  // The whole lists are compared, notes, texts and line numbers alike, with the same environment
  // and the same stub for the port.
  EXPECT_EQ(checkConfig(text, {}, openedWithCarrier), withCrLf);
}

// The door reads a DOS name on a drive without its TESSALY_DRIVE_<letter>
// from the current directory, as documented: the record is checked there.
TEST_F(NodeTest, ACallerRecordOnAnUnmappedDriveIsANoteAndCheckedWhereTheDoorReads) {
  int goodCount = 0;
  std::vector<Report> reports =
      check(Case{"Unmapped", {"EXITINFOPATH C:\\RA\\EXITINFO.BBS"}, {}, {}, {"ra/exitinfo.bbs"}},
            goodCount);
  const int line = goodCount + 1;
  // The good exitinfo.bbs lies in the directory too, so it is the path in the second EXITINFOPATH
  // note that proves which record was read. The list holds notes only: an unmapped drive is no
  // fault here, whereas a USERDIR on one is an error in the Files table.
  EXPECT_EQ(
      reports,
      (std::vector<Report>{
          {2, Severity::note, "PORT 0 is COM1: TESSALY_COM1 is not set, so the line is /dev/ttyS0"},
          {2, Severity::note, "COM1 opens; carrier detect is on"},
          {line, Severity::note,
           "EXITINFOPATH \"C:\\RA\\EXITINFO.BBS\": drive C: has no TESSALY_DRIVE_C, so "
           "the door reads ra/exitinfo.bbs below the current directory"},
          {line, Severity::note,
           "EXITINFOPATH \"C:\\RA\\EXITINFO.BBS\" (ra/exitinfo.bbs): read as the "
           "476-byte RemoteAccess 1.x record"},
          {0, Severity::note,
           "no MODEMINIT: the modem keeps the settings it has; it should answer no calls (S0=0), "
           "report carrier (&C1) and hang up when DTR drops (&D2)"}}));
}

const std::string kBadNumberTitle = "%%% Tessaly 1.25R  -  Bad Number Control File %%%\r\n";

// Bad-number entries are read as numbers of the dial plan; one that is
// none flags nobody.
Case badNumberEntries(std::string name, std::vector<std::string> plan, std::string entries,
                      std::vector<Expected> expected) {
  std::vector<std::string> lines = {"BADNUMBER badnum.txt"};
  lines.insert(lines.end(), plan.begin(), plan.end());
  // The good BADNUMBER line is dropped to avoid a repeat. The four empty braces pass over files,
  // environment, missingFiles and callerRecord to reach contents, where the list is written under
  // the name the line gives.
  return Case{std::move(name),
              lines,
              {"BADNUMBER"},
              std::move(expected),
              {},
              {},
              {},
              {},
              {{"badnum.txt", kBadNumberTitle + entries}}};
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, CheckTest,
    ::testing::Values(
        badNumberEntries("EntriesOfSevenOrTenDigits", {"AREACODE 217"},
                         "5551234\r\n(555) 123-4567\r\n15551234567\r\n", {}),
        badNumberEntries(
            "EntriesThatFlagNoNumber", {"AREACODE 217"},
            "5551234567\r\n\r\n911\r\n555-123-45678\r\nfax\r\n",
            {E{1, kWarning,
               "BADNUMBER \"badnum.txt\" line 3 \"\": not a 7 or 10 digit number, so it flags "
               "no number"},
             E{1, kWarning, "line 4 \"911\": not a 7 or 10 digit number"},
             E{1, kWarning, "line 5 \"555-123-45678\""}, E{1, kWarning, "line 6 \"fax\""}}),
        badNumberEntries("EntriesUnderAPlan",
                         {"TRUNKPREFIX 0", "INTLPREFIX 00", "AREACODE 30", "COUNTRYCODE 49"},
                         "030 1234567\r\n1234567\r\n+44 20 7946 0000\r\n112\r\n",
                         {E{1, kWarning,
                            "line 4 \"+44 20 7946 0000\": not a number the door could call, so "
                            "it flags no number"},
                          E{1, kWarning, "line 5 \"112\""}}),
        // Toronto's 416 is known; 555 and the toll-free 800 are no areas.
        Case{"AreaCodesWithoutAFixedLine",
             {"LOCALDIAL WHOLE", "AREACODE 555", "AREACODE 416", "AREACODE 800"},
             {},
             {E{2, kWarning,
                "AREACODE 555: libphonenumber knows no fixed line of North America in this area, "
                "so it is likely no area code there"},
              E{4, kWarning, "AREACODE 800: libphonenumber knows no fixed line"}}},
        Case{"AnAreaCodeWithoutAFixedLineUnderAPlan",
             {"TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 49", "AREACODE 30", "AREACODE 151"},
             {},
             {E{5, kWarning,
                "AREACODE 151: libphonenumber knows no fixed line of country code 49"}}},
        Case{"AGoodTrunkPlan", {"TRUNKPREFIX 0", "INTLPREFIX 00", "COUNTRYCODE 49", "AREACODE 30"}},
        Case{"PlanValuesThatAreNotDigits",
             {"TRUNKPREFIX O", "INTLPREFIX 00 ", "COUNTRYCODE +49"},
             {},
             {E{1, kError,
                "TRUNKPREFIX \"O\": neither digits nor NONE: the door takes a closed "
                "plan, as for NONE"},
              E{1, kWarning, "TRUNKPREFIX \"O\": the trunk prefix of country code 49 is 0"},
              E{2, kWarning, "INTLPREFIX \"00 \": not digits only; the door takes 00"},
              E{3, kWarning, "COUNTRYCODE \"+49\": not digits only; the door takes 49"}}},
        Case{"AreaCodesWithTheTrunkPrefix",
             {"TRUNKPREFIX 0", "AREACODE 030", "AREACODE 331", "COUNTRYCODE 49"},
             {},
             {E{2, kWarning,
                "AREACODE \"030\" begins with the trunk prefix 0: under TRUNKPREFIX an area code "
                "is written without it"}}},
        Case{"InternationalPrefixEqualToTheTrunkPrefix",
             {"TRUNKPREFIX 0", "INTLPREFIX 0", "COUNTRYCODE 49"},
             {},
             {E{2, kWarning,
                "INTLPREFIX \"0\": country code 49 dials abroad with 00; the door takes a "
                "number that begins with the one given for a call abroad"},
              E{2, kError,
                "INTLPREFIX 0 is the trunk prefix: every national number begins with "
                "it and is refused"}}},
        // COUNTRYCODE alone brings the country's prefixes; a sysop's other
        // one is kept and told, one of the country's carriers is not.
        Case{"TheCountrysOwnPrefixes", {"COUNTRYCODE 49", "AREACODE 30"}},
        Case{"PrefixesThatAreNotTheCountrys",
             {"COUNTRYCODE 7", "TRUNKPREFIX 0", "AREACODE 495"},
             {},
             {E{2, kWarning,
                "TRUNKPREFIX \"0\": the trunk prefix of country code 7 is 8; the door reads and "
                "dials national numbers with the one given"}}},
        Case{"ACarriersInternationalPrefix", {"COUNTRYCODE 61", "INTLPREFIX 0014", "AREACODE 2"}},
        // France dials every number whole, Germany also by the local part.
        Case{"ACountryThatDialsLocalNumbersWhole",
             {"COUNTRYCODE 33", "AREACODE 1"},
             {},
             {E{2, kWarning,
                "numbers of the own area are dialled by their local part, which country code "
                "33 does not dial: a local number is dialled with its area code there; "
                "LOCALDIAL WHOLE dials it whole"}}},
        Case{"ACountryThatDialsLocalNumbersWholeDialledWhole",
             {"COUNTRYCODE 33", "AREACODE 1", "LOCALDIAL WHOLE"}},
        Case{"AClosedPlanHasNoAreaCodes",
             {"TRUNKPREFIX NONE", "AREACODE 33", "COUNTRYCODE 45"},
             {},
             {E{2, kWarning, "AREACODE \"33\": has no effect in a closed plan"}}},
        Case{"APlanWithoutARegion",
             {"TRUNKPREFIX 0", "COUNTRYCODE 999", "COUNTRYCODE 0"},
             {},
             {E{3, kWarning, "COUNTRYCODE given again: this line replaces line"},
              E{3, kWarning,
                "COUNTRYCODE \"0\": no country has the code 0: the door knows no region, so it "
                "refuses no emergency, service or premium-rate number but what NEVERDIAL names"}}},
        Case{"NeverDialWords",
             {"NEVERDIAL 0900 tollfree Premium", "NEVERDIAL 09-00 FREE"},
             {},
             {E{2, kError,
                "NEVERDIAL \"09-00\": neither a prefix of digits nor a number type (TOLLFREE, "},
              E{2, kError, "NEVERDIAL \"FREE\": neither a prefix of digits nor a number type"}}},
        Case{
            "NorthAmericanAreaCodesOfThreeDigits",
            {"AREACODE 55", "AREACODE 217", "AREACODE (309)"},
            {},
            {E{1, kWarning,
               "AREACODE \"55\": not three digits, so no number is in this area and a 7-digit "
               "number is checked and stored without an area code"},
             E{2, kWarning,
               "AREACODE 217: a local call to this area is dialled by its last seven digits, "
               "which ring that line of the own area code, so the door checks and stores it as "
               "that line; YOURCODELD NOSTRIP dials it whole"},
             E{3, kWarning, "AREACODE \"(309)\": not three digits, so no number is in this area"}}},
        Case{"PlanValuesWithoutTrunkPrefix",
             {"INTLPREFIX 00", "COUNTRYCODE 1"},
             {},
             {E{1, kWarning, "INTLPREFIX has no effect without TRUNKPREFIX"},
              E{2, kWarning, "COUNTRYCODE has no effect without TRUNKPREFIX"}}}),
    [](const auto& info) { return info.param.name; });

// A NUL byte anywhere in a value is an error, whatever the keyword.
INSTANTIATE_TEST_SUITE_P(
    NulBytes, CheckTest,
    ::testing::Values(
        Case{"InAFileName",
             {"USERDIR phone.dir\0.junk"s},
             {"USERDIR"},
             {E{1, kError,
                "USERDIR \"phone.dir<0x00>.junk\": holds a NUL byte; a name holding one names no "
                "file, so the door ends every run with ERRORLEVEL 1 before the call-back"}}},
        Case{"AtTheEndOfAGoodbyeFile",
             {"VALIDGOODBYE valid.txt\0"s},
             {"VALIDGOODBYE"},
             {E{1, kError, "VALIDGOODBYE \"valid.txt<0x00>\": holds a NUL byte; a name holding"}}},
        Case{"InANumber",
             {"MAXATTEMPTS 3\0 9"s},
             {"MAXATTEMPTS"},
             {E{1, kError,
                "MAXATTEMPTS \"3<0x00> 9\": holds a NUL byte; the door reads the number only "
                "up to it"}}},
        Case{"InAText",
             {"SYSNAME1 The\0Board"s},
             {},
             {E{1, kError,
                "SYSNAME1 \"The<0x00>Board\": holds a NUL byte; the door keeps it in the "
                "value"}}}),
    [](const auto& info) { return info.param.name; });

// The port: which TESSALY_COM<n> applies is what the probe is given.
struct PortCheck : ::testing::Test {
  std::vector<Report> check(const std::string& port, platform::Environment environment,
                            PortOutcome outcome) {
    // Records what it is asked to open and returns the outcome chosen by the test. It holds
    // references to the parameters, which is sound because checkConfig calls it before this method
    // returns.
    PortProbe probe = [&](const platform::PortSetting& setting) {
      probed.push_back(setting);
      return outcome;
    };
    return checkConfig(port + "\r\n", environment, probe);
  }
  std::vector<Report> portReports(const std::vector<Report>& reports) {
    std::vector<Report> port;
    for (const Report& r : reports) {
      if (r.line == 1) port.push_back(r);
    }
    return port;
  }
  // Filled by the stub: its size tells whether the checker tried the line at all, and its entries
  // what it would have opened.
  std::vector<platform::PortSetting> probed;
};

TEST_F(PortCheck, TheVariableOfThePortApplies) {
  // Both variables are set, so an index that is off by one would be seen: PORT 1 must lead to
  // TESSALY_COM2 and not to /dev/ttyS9.
  auto reports = check("PORT 1", {"TESSALY_COM1=/dev/ttyS9", "TESSALY_COM2=/dev/ttyUSB0@115200"},
                       {true, false, ""});
  // Asserted before the element is used; it also shows that the line is tried once and not twice.
  ASSERT_EQ(probed.size(), 1u);
  EXPECT_EQ(probed[0].target, "/dev/ttyUSB0");
  // The value is split at the @ into the device and the rate the line is locked to, while the note
  // still shows it whole.
  EXPECT_EQ(probed[0].lockedRate, 115200u);
  EXPECT_EQ(
      portReports(reports),
      (std::vector<Report>{{1, Severity::note, "PORT 1 is COM2: TESSALY_COM2=/dev/ttyUSB0@115200"},
                           {1, Severity::note, "COM2 opens; carrier detect is off"}}));
}

TEST_F(PortCheck, ALineThatDoesNotOpenIsAnErrorWithItsReason) {
  auto reports = check("PORT 0", {"TESSALY_COM1=rfc2217://127.0.0.1:9"},
                       {false, false, "rfc2217://127.0.0.1:9: Connection refused"});
  // The note on which line the port stands for comes first, so the error is the last of the port's
  // reports. The reason is passed on from the outcome word for word.
  EXPECT_EQ(portReports(reports).back(),
            (Report{1, Severity::error,
                    "COM1 does not open: rfc2217://127.0.0.1:9: Connection refused; the door "
                    "would end with \"Tessaly could not Initialize FOSSIL driver.\" "
                    "(ERRORLEVEL 6)"}));
}

TEST_F(PortCheck, ANegativePortIsNoComPortAndIsNotOpened) {
  // The outcome would be a line that opens with carrier, so a checker that went on would report
  // success; the expected list has the error alone.
  auto reports = check("PORT -1", {}, {true, true, ""});
  // Shows that checkPort returns before it forms a COM name, which would be COM0 for -1, and
  // before it calls the probe.
  EXPECT_TRUE(probed.empty());
  EXPECT_EQ(portReports(reports),
            (std::vector<Report>{{1, Severity::error,
                                  "PORT -1: FOSSIL ports count from 0 for COM1, so the door "
                                  "cannot open it (ERRORLEVEL 6)"}}));
}

// A line not opened at all: as asked, or because it is the system console,
// which the door refuses.
TEST_F(PortCheck, ALineLeftAloneIsSaidSo) {
  // The outcome says not opened and gives no reason, yet the report must not be the "does not
  // open" error: leftAlone is looked at first. Being asked to leave the line alone is no fault, so
  // this stays a note.
  EXPECT_EQ(portReports(check("PORT 0", {}, {false, false, "", LeftAlone::asked})).back(),
            (Report{1, Severity::note, "COM1 is left alone (--no-port): the line is not opened"}));
  // The same early branch, but here the door would refuse the line as well, so it is an error and
  // carries the reason from the outcome.
  EXPECT_EQ(portReports(check("PORT 0", {},
                              {false, false,
                               "/dev/ttyS0 is the system console (named in "
                               "/sys/class/tty/console/active)",
                               LeftAlone::console}))
                .back(),
            (Report{1, Severity::error,
                    "COM1: /dev/ttyS0 is the system console (named in "
                    "/sys/class/tty/console/active): tscheck leaves it alone, and the door "
                    "refuses it (ERRORLEVEL 6): the BBS dialogue would go to the console"}));
}

TEST(ProbePort, LeavesTheSystemConsoleAlone) {
  platform::testing::PtyPair pty;
  platform::testing::ScratchPlaces scratch;
  // Puts the pseudo-terminal's name in a console list of the test's own, after tty0, so the name
  // has to be found further along the list and not just at its start. The machine's real list
  // plays no part.
  scratch.setConsoles("tty0 " + platform::lockName(pty.slavePath()));
  // Taken before the probe, so that the last check of the test can show that the terminal was not
  // touched.
  termios before = pty.slaveSettings();
  // A local device with a locked rate of 0, and no whileOpen. It goes through probePort and not
  // probeLine, because the console test is in the former.
  PortOutcome outcome = probePort({pty.slavePath(), 0}, scratch.places());
  EXPECT_EQ(outcome.leftAlone, LeftAlone::console);
  EXPECT_FALSE(outcome.opened);
  // The reason names the list that was consulted, here the scratch one, which shows that the
  // places handed in are the ones used.
  EXPECT_EQ(outcome.problem, pty.slavePath() + " is the system console (named in " +
                                 scratch.places().consoleList + ")");
  // Nothing may be left in the lock directory for a line that is not opened.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.lockDirectory()));
  EXPECT_EQ(pty.slaveSettings().c_lflag, before.c_lflag);
}

// tscheck opens the line as the door does, and leaves it as it found it.
TEST(ProbePort, PutsTheLinesSettingsBack) {
  platform::testing::PtyPair pty;
  termios before = pty.slaveSettings();
  // The terminal must start in canonical mode. If it did not, equal flags at the end would say
  // little about whether a change made for the probe had been undone.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  auto line = platform::testing::deviceLine(pty);
  // Called without whileOpen, which probeLine allows: the line is opened, asked for its carrier
  // and closed again within this one call.
  PortOutcome outcome = probeLine(*line);
  EXPECT_TRUE(outcome.opened);
  EXPECT_TRUE(outcome.carrier);
  // Read after probeLine has closed the line, so these are the settings that the next program to
  // use it would find.
  termios after = pty.slaveSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // The one difference that is expected: HUPCL is off afterwards even if it was on before. With
  // that flag set, the last close of a terminal drops its modem control lines, which hangs up a
  // modem.
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL);
}

}  // namespace
}  // namespace tscheck
