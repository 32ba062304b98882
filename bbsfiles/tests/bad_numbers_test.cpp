// The bad-number file: entries read as numbers, the check over a file's lines, the
// title of a new file and the lock-out line after a voice answer.
#include "bbsfiles/bad_numbers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/file.h"
#include "platform/tests/temp_dir.h"
#include "util/version.h"

namespace bbsfiles {
namespace {

using platform::testing::TempDir;
using Result = BadNumberResult;

// North America's plan with no AREACODE: a 7-digit number may be any
// area's.
const NumberPlan kPlan;

Result checked(const std::string& path, const std::string& number) {
  return checkBadNumber(path, ChosenLine(number, kPlan), util::kVersionText).result;
}

// An entry is read as a number, by its digits: what an older tool or an
// editor put around them does not hide it, and an entry that denotes no
// line (a blank line, too few digits, the title) flags nobody.
TEST(BadNumbers, EntriesAreReadAsNumbers) {
  NumberPlan own;
  own.areaCodes = {"416"};
  struct Case {
    const char* number;
    const char* line;
    const NumberPlan& plan;
    bool matches;
  };
  const std::string title = badNumberTitle(util::kVersionText);
  const Case cases[] = {
      {"4165551234", "5551234", own, true},  // seven digits: the own area's line
      {"9055551234", "5551234", own, false},
      {"9055551234", "5551234", kPlan, true},  // no area code known: any area's
      {"4165551234", "4165551234", own, true},
      {"4165551234", "14165551234", own, true},  // with the long-distance 1
      {"4165551234", "(416) 555-1234 ", own, true},
      {"4165551234", "416.555.1234", own, true},
      {"4165551234", "", own, false},  // a blank line
      {"4165551234", "555123", own, false},
      {"4165551234", "41655512345", own, false},
      {"4165551234", title.c_str(), own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " / '" + c.line + "'");
    EXPECT_EQ(ChosenLine(c.number, c.plan).matches(c.line), c.matches);
  }
}

TEST(BadNumbers, CheckReadsEveryLineWhole) {
  const std::string title = badNumberTitle(util::kVersionText) + "\r\n";
  struct Case {
    std::string file;
    const char* number;
    bool bad;
  };
  const Case cases[] = {
      {title + "5551234\r\n", "4165551234", true},
      {title + "14165551234\r\n", "4165551234", true},
      {title + "555 1234 \r\n", "4165551234", true},
      {"1111111\r\n\r\n2222222\r\n", "4165551234", false},  // a blank line flags nobody
      {"1111111\r\n\r\n5551234\r\n", "4165551234", true},
      {"9999999\r\n5551234", "4165551234", true},  // the last line without ending
      {"9999999\n5551234\n", "4165551234", true},  // an editor's lone LF
      {title, "4165551234", false},
      {"", "4165551234", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir.write("bad.lst", c.file);
    EXPECT_EQ(checked(path, c.number), c.bad ? Result::Flagged : Result::Passed);
    EXPECT_EQ(dir.read("bad.lst"), c.file);
  }
}

TEST(BadNumbers, MissingFileIsCreatedWithOnlyTheTitle) {
  TempDir dir;
  EXPECT_EQ(checked(dir / "bad.lst", "4165551234"), Result::Passed);
  EXPECT_EQ(dir.read("bad.lst"), "%%% Tessaly 1.25R  -  Bad Number Control File %%%\r\n");
}

TEST(BadNumbers, ATitleOfAnyVersionIsToldFromAnEntry) {
  EXPECT_TRUE(isBadNumberTitle(badNumberTitle(util::kVersionText)));
  EXPECT_TRUE(isBadNumberTitle(badNumberTitle("1.0")));
  EXPECT_TRUE(isBadNumberTitle("%%% Tessaly 1.1 Bad Number Control File %%%"));
  EXPECT_FALSE(isBadNumberTitle(badNumberTitle("1.25R") + "\r"));
  EXPECT_FALSE(isBadNumberTitle("5551234"));
  EXPECT_FALSE(isBadNumberTitle("%%% Bad Number Control File %%%"));
}

TEST(BadNumbers, AppendedNumberStartsALineOfItsOwn) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file yet
    std::string after;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "5551234\r\n"},
      {"empty", "", "5551234\r\n"},
      {"ended", "1111111\r\n", "1111111\r\n5551234\r\n"},
      {"unended", "1111111", "1111111\r\n5551234\r\n"},
      {"lone LF", "1111111\n", "1111111\n5551234\r\n"},
      {"lone CR", "1111111\r", "1111111\r\n5551234\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.before) dir.write("bad.lst", *c.before);
    EXPECT_TRUE(appendBadNumber(dir / "bad.lst", "5551234").done());
    EXPECT_EQ(dir.read("bad.lst"), c.after);
    EXPECT_EQ(checked(dir / "bad.lst", "4165551234"), Result::Flagged);
    EXPECT_EQ(checked(dir / "bad.lst", "4165559999"), Result::Passed);
    // The entry that was there still flags its number.
    EXPECT_EQ(checked(dir / "bad.lst", "4161111111") == Result::Flagged,
              c.before.value_or("").starts_with("1111111"));
  }
}

// The file is read a block at a time: an entry that a block boundary cuts
// in two, and a last entry with no line ending, still flag their numbers.
TEST(BadNumbers, EntriesAcrossABlockBoundaryAndAtAnUnendedEndFlag) {
  const std::size_t boundary = kBadNumberBlock;
  // Entries of nines up to three bytes before the boundary, where the
  // entry that matters starts.
  const std::size_t lines = (boundary - 3 - 3) / 9;
  std::string filler(boundary - 3 - 9 * lines - 2, '9');
  filler += "\r\n";
  for (std::size_t i = 0; i < lines; ++i) filler += "9999999\r\n";
  TempDir dir;
  struct Case {
    std::string file;
    const char* number;
    Result result;
  };
  const Case cases[] = {
      {filler + "5551234\r\n1111111\r\n", "4165551234", Result::Flagged},
      {filler + "5551234\r\n1111111\r\n", "4165551233", Result::Passed},
      {filler + "5551234\r\n1111111", "4161111111", Result::Flagged},
      {filler + "5551234\r\n1111111\r", "4161111111", Result::Flagged},
      {filler + "5551234\r\n1111111", "4161111112", Result::Passed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_EQ(c.file.substr(boundary - 3, 7), "5551234");
    EXPECT_EQ(checked(dir.write("bad.lst", c.file), c.number), c.result);
  }
}

// An entry of the longest length flags its number wherever the block
// boundary falls in it or in the line before, with or without its CR; one
// character longer it is no entry, also when the boundary cuts it.
TEST(BadNumbers, TheLongestEntryFlagsAndALongerOneDoesNotWhereverABlockEnds) {
  const std::string longest = "555 1234" + std::string(kLongestBadNumberEntry - 8, ' ');
  struct Case {
    std::string entry;
    bool flags;
  };
  const Case cases[] = {
      {longest + "\r\n", true},
      {longest + "\n", true},
      {longest, true},  // the last line, without ending
      {longest + " \r\n", false},
      {" " + longest, false},
      {std::string(3 * kLongestBadNumberEntry, ' ') + "5551234\r\n", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (std::size_t before : {0u, 1u, 8u, 15u, 16u, 17u, 40u, 65u, 66u, 70u, 200u}) {
      SCOPED_TRACE(std::to_string(before) + " bytes before the boundary: '" + c.entry + "'");
      // A line of nines, too long to be an entry, ends where the entry starts.
      std::string file(kBadNumberBlock - before - 2, '9');
      file += "\r\n" + c.entry;
      EXPECT_EQ(checked(dir.write("bad.lst", file), "4165551234"),
                c.flags ? Result::Flagged : Result::Passed);
    }
  }
}

// A file that is there but cannot be read, or a missing one that cannot
// be made, is unusable: the door must not take it for an empty list.
TEST(BadNumbers, AFileThatCannotBeUsedIsUnusableWithItsReason) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.lst").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.lst");
  const std::pair<std::string, std::string> cases[] = {
      {dir / "fifo.lst", "a FIFO, not a regular file"},
      {dir / "folder.lst", "a directory, not a regular file"},
      {dir / "missing/bad.lst", "no such file or directory"},
  };
  for (const auto& [path, problem] : cases) {
    const BadNumberCheck check =
        checkBadNumber(path, ChosenLine("4165551234", kPlan), util::kVersionText);
    EXPECT_EQ(check.result, Result::Unusable) << path;
    EXPECT_EQ(check.outcome.why(), problem) << path;
    EXPECT_FALSE(appendBadNumber(path, "4165551234").done()) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace bbsfiles
