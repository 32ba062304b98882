// The phone directory: the duplicate rule, the scan, the prepared record,
// the record number of a store, the check under the lock against what
// other nodes stored since the scan, and stores from two nodes at once.
#include "bbsfiles/phone_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <map>

#include "platform/file_replacement.h"
#include "platform/tests/child_process.h"
#include "platform/tests/file_size_limit.h"
#include "platform/tests/small_tmpfs.h"
#include "platform/tests/temp_dir.h"

namespace bbsfiles {
namespace {

using platform::testing::ChildProcess;
using platform::testing::StartGate;
using platform::testing::TempDir;

// North America's plan with no AREACODE: a 7-digit number may be any
// area's.
const NumberPlan kPlan;

// The chosen line of a canonical number in that plan.
ChosenLine lineOf(std::string_view canonical) {
  return ChosenLine(canonical, kPlan);
}

// A directory file made of records whose number fields are given as
// stored (12 characters each, or fewer for a partial record at the end).
std::string directoryOf(const std::vector<std::string>& numberFields) {
  std::string file;
  for (const std::string& field : numberFields) {
    PhoneDirRecord record;
    record.bytes().fill('n');
    std::string bytes(record.bytes().begin(), record.bytes().end());
    bytes.replace(0, field.size(), field);
    file += field.size() < PhoneDirRecord::kNumberWidth ? field : bytes;
  }
  return file;
}

TEST(PhoneDirectory, StripsPunctuationButKeepsBlanks) {
  EXPECT_EQ(stripPhonePunctuation("(555) 123-4567"), "555 1234567");
  EXPECT_EQ(stripPhonePunctuation("--()"), "");
}

// The removal on the number fields of a block of records, against the
// rule on text: one record for every set of places of punctuation, the
// other bytes next to "-", "(" and ")" in value or differing in the top bit
// (which a look at many bytes at once must not take for them), and a
// partial record at the end that stays as it is.
TEST(PhoneDirectory, NumberFieldsLoseTheirPunctuationWhereverItIs) {
  constexpr std::size_t kWidth = PhoneDirRecord::kNumberWidth;
  const std::string punctuation = "-()";
  const std::string others("5 ,.'*+\0\x01\xa8\xa9\xad\xff", 13);
  const std::string rest(PhoneDirRecord::kSize - kWidth, '-');
  std::string block;
  std::string expected;
  for (std::size_t places = 0; places < 1u << kWidth; ++places) {
    std::string field;
    for (std::size_t i = 0; i < kWidth; ++i) {
      field += places >> i & 1 ? punctuation[(i + places) % 3] : others[(i + places) % 13];
    }
    std::string stripped = stripPhonePunctuation(field);
    stripped.resize(kWidth, ' ');
    block += field + rest;
    expected += stripped + rest;
  }
  const std::string tail = "(555)-1234";
  block += tail;
  expected += tail;

  std::string oneByOne = block;
  for (std::size_t at = 0; at + PhoneDirRecord::kSize <= oneByOne.size();
       at += PhoneDirRecord::kSize) {
    EXPECT_EQ(stripNumberField(reinterpret_cast<std::uint8_t*>(oneByOne.data() + at)), at != 0);
  }
  EXPECT_TRUE(oneByOne == expected) << "stripNumberField differs from the rule";

  auto* bytes = reinterpret_cast<std::uint8_t*>(block.data());
  EXPECT_TRUE(stripNumberFields(bytes, block.size()));
  EXPECT_TRUE(block == expected) << "stripNumberFields differs from the rule";
  EXPECT_FALSE(stripNumberFields(bytes, block.size())) << "a second pass finds nothing";
  EXPECT_TRUE(block == expected);
}

// A stored number is read by its digits, as this door or an older tool
// wrote it, and compared with the chosen line.
TEST(PhoneDirectory, DuplicateRule) {
  NumberPlan own;
  own.areaCodes = {"416"};
  struct Case {
    const char* chosen;
    const char* stored;
    const NumberPlan& plan;
    bool duplicate;
  };
  const Case cases[] = {
      {"4165551234", "5551234", own, true},  // seven digits: the own area's line
      {"9055551234", "5551234", own, false},
      {"9055551234", "5551234", kPlan, true},  // no area code known: any area's
      {"5551234", "4165551234", kPlan, true},
      {"4165551234", "4165551234", own, true},
      {"4165551234", "9055551234", own, false},  // another area code
      {"4165551234", "14165551234", own, true},  // older tools' forms
      {"4165551234", "+14165551234", own, true},
      {"4165551234", "416.555.1234", own, true},
      {"4165551234", "416/555-1234", own, true},
      {"4165551234", "41655512349", own, false},
      {"4165551234", "416555123", own, false},
      {"4165551234", "", own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " / " + c.stored);
    EXPECT_EQ(ChosenLine(c.chosen, c.plan).matches(c.stored), c.duplicate);
  }
}

TEST(PhoneDirectory, ScanComparesStoredNumbersWithoutBlanksAndPunctuation) {
  struct Case {
    std::vector<std::string> fields;
    const char* chosen;
    bool duplicate;
  };
  const std::string blank(12, ' ');
  const Case cases[] = {
      {{blank, "(416)5551234"}, "4165551234", true},
      {{blank, " 555-1234   "}, "4165551234", true},
      {{blank, "555-1234-)  "}, "4165551234", true},  // punctuation after the last digit
      {{blank, "(416) 555123"}, "4165551234", false},
      {{blank, "416 555 1234"}, "4165551234", true},  // stored with blanks by an earlier version
      {{blank, "555 123 4   "}, "5551234", true},
      {{blank, "(  )-  --   "}, "5551234", false},
      {{blank, "9055551234  "}, "4165551234", false},
      {{blank, blank}, "5551234", false},  // an all-blank record
      {{blank, blank}, "", false},
      {{"9999999999  ", "5551234"}, "4165551234", false},  // a partial last record is none
      {{"9999999999  ", "4165551234  "}, "4165551234", true},
      {{}, "5551234", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen + std::string(" in ") + directoryOf(c.fields));
    std::string path = dir.write("phone.dir", directoryOf(c.fields));
    PhoneDirectory directory;
    ASSERT_TRUE(directory.open(path));
    EXPECT_EQ(directory.scan(lineOf(c.chosen)), c.duplicate);
    EXPECT_TRUE(directory.opened());
  }
}

TEST(PhoneDirectory, ScanReadsPastTheFirstBlockOfRecords) {
  std::vector<std::string> fields;
  for (int i = 0; i < 40000; ++i) fields.push_back("416" + std::to_string(1000000 + i) + "  ");
  TempDir dir;
  std::string path = dir.write("phone.dir", directoryOf(fields));
  PhoneDirectory directory;
  ASSERT_TRUE(directory.open(path));
  const int block = PhoneDirectory::kScanBlock;
  for (int i : {0, 1, 2, 3, 4, 5, block - 1, block, block + 1, block + 2, block + 3, 39999})
    EXPECT_TRUE(directory.scan(lineOf(std::to_string(1000000 + i)))) << i;
  EXPECT_FALSE(directory.scan(lineOf("1040000")));
}

TEST(PhoneDirectory, MissingFileIsCreatedEmptyAndGetsOneRecord) {
  TempDir dir;
  PhoneDirectory directory;
  ASSERT_TRUE(directory.open(dir / "phone.dir"));
  EXPECT_FALSE(directory.scan(lineOf("5551234")));
  EXPECT_TRUE(std::filesystem::exists(dir / "phone.dir"));
  ExitInfoRecord caller;
  PhoneDirRecord record = PhoneDirRecord::prepare("5551234", caller, "12-20-26");
  EXPECT_EQ(directory.store(record, lineOf("5551234")).result, PhoneDirectory::Store::Stored);
  EXPECT_FALSE(directory.opened());
  EXPECT_EQ(dir.read("phone.dir"), std::string(record.bytes().begin(), record.bytes().end()));
}

// A partial record at the end (a store cut short) is no record: the new
// one takes its place, whatever part of a record it is.
TEST(PhoneDirectory, StoreAfterAPartialRecordTakesItsPlace) {
  for (std::size_t stray : {1u, 16u, 30u, 40u, 59u}) {
    SCOPED_TRACE(stray);
    TempDir dir;
    const std::string whole = directoryOf({"4165551234  "});
    std::string path = dir.write("phone.dir", whole + std::string(stray, 's'));
    PhoneDirectory directory;
    ASSERT_TRUE(directory.open(path));
    ASSERT_FALSE(directory.scan(lineOf("9055550000")));
    PhoneDirRecord record = PhoneDirRecord::prepare("9055550000", ExitInfoRecord{}, "01-02-03");
    EXPECT_EQ(directory.store(record, lineOf("9055550000")).result, PhoneDirectory::Store::Stored);
    EXPECT_EQ(directory.replacedTail(), stray);
    EXPECT_EQ(dir.read("phone.dir"),
              whole + std::string(record.bytes().begin(), record.bytes().end()));
  }
}

// A full file system lets the store write only part of the record: the
// file goes back to what it was, a partial record at its end included,
// and a later store that fits writes its record whole in its place.
TEST(PhoneDirectory, AStoreThatCannotWriteTheWholeRecordLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    std::string before;
    std::uint64_t room;  // the most bytes the file may hold
  };
  const std::string two = directoryOf({"4165551234  ", "9055551111  "});
  const Case cases[] = {
      {"16 bytes of the record", two, two.size() + 16},
      {"none of the record", two, two.size()},
      {"after a partial record", two + "41655", two.size() + 30},
      {"an empty file", "", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("phone.dir", c.before);
    PhoneDirRecord record = PhoneDirRecord::prepare("2125550000", ExitInfoRecord{}, "12-20-26");
    {
      PhoneDirectory directory;
      ASSERT_TRUE(directory.open(path));
      ASSERT_FALSE(directory.scan(lineOf("2125550000")));
      platform::testing::FileSizeLimit full(c.room);
      const auto stored = directory.store(record, lineOf("2125550000"));
      EXPECT_EQ(stored.result, PhoneDirectory::Store::Failed);
      EXPECT_EQ(stored.outcome.why(), platform::kFileSizeLimitReached);
    }
    EXPECT_EQ(dir.read("phone.dir"), c.before);
    PhoneDirectory again;
    ASSERT_TRUE(again.open(path));
    ASSERT_FALSE(again.scan(lineOf("2125550000"))) << "the number the failed store wrote part of";
    EXPECT_EQ(again.store(record, lineOf("2125550000")).result, PhoneDirectory::Store::Stored);
    const std::string whole = c.before.substr(0, c.before.size() - c.before.size() % 60);
    EXPECT_EQ(dir.read("phone.dir"),
              whole + std::string(record.bytes().begin(), record.bytes().end()));
  }
}

// The same on a real full file system: a directory whose last page has
// room for 16 bytes of the record and no page left after it.
TEST(PhoneDirectory, AStoreOnAFullTmpfsLeavesTheFileAsItWas) {
  TempDir dir;
  platform::testing::SmallTmpfs disk(dir.path(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::vector<std::string> fields;
  for (int i = 0; i < 68; ++i) fields.push_back("41655" + std::to_string(10000 + i) + "  ");
  const std::string before = directoryOf(fields);
  ASSERT_EQ(before.size(), 4096u - 16);
  const std::string path = dir.write("phone.dir", before);
  disk.fill("filler");
  PhoneDirRecord record = PhoneDirRecord::prepare("2125550000", ExitInfoRecord{}, "12-20-26");
  PhoneDirectory directory;
  ASSERT_TRUE(directory.open(path));
  ASSERT_FALSE(directory.scan(lineOf("2125550000")));
  const auto stored = directory.store(record, lineOf("2125550000"));
  EXPECT_EQ(stored.result, PhoneDirectory::Store::Failed);
  EXPECT_EQ(stored.outcome.why(), "no space left on device");
  EXPECT_EQ(dir.read("phone.dir"), before);

  std::filesystem::remove(dir / "filler");
  ASSERT_TRUE(directory.open(path));
  ASSERT_FALSE(directory.scan(lineOf("2125550000")));
  EXPECT_EQ(directory.store(record, lineOf("2125550000")).result, PhoneDirectory::Store::Stored);
  EXPECT_EQ(dir.read("phone.dir"),
            before + std::string(record.bytes().begin(), record.bytes().end()));
}

TEST(PhoneDirectory, AFileThatCannotBeUsedIsRefusedWithItsReason) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.dir").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.dir");
  const std::pair<std::string, std::string> cases[] = {
      {dir / "missing/phone.dir", "no such file or directory"},
      {dir / "fifo.dir", "a FIFO, not a regular file"},
      {dir / "folder.dir", "a directory, not a regular file"},
  };
  for (const auto& [path, problem] : cases) {
    PhoneDirectory directory;
    const platform::Outcome opened = directory.open(path);
    EXPECT_FALSE(opened) << path;
    EXPECT_EQ(opened.why(), problem) << path;
    EXPECT_FALSE(directory.opened());
  }
}

// What a second node stored between this node's scan and its store is
// checked under the lock: the same number is refused and nothing written;
// another number goes in after it.
TEST(PhoneDirectory, StoreChecksTheRecordsAddedSinceTheScan) {
  struct Case {
    const char* name;
    std::string before;  // the file at the scan, a partial record included
    const char* storedMeanwhile;
    const char* chosen;
    PhoneDirectory::Store result;
  };
  const std::string one = directoryOf({"4165550001  "});
  const Case cases[] = {
      {"same number", one, "(416)5551234", "4165551234", PhoneDirectory::Store::Duplicate},
      {"same last seven", one, "5551234", "9055551234", PhoneDirectory::Store::Duplicate},
      {"another number", one, "4165559999", "4165551234", PhoneDirectory::Store::Stored},
      {"after a partial record", one + "41655", "4165551234", "4165551234",
       PhoneDirectory::Store::Duplicate},
      {"empty file", "", "4165551234", "4165551234", PhoneDirectory::Store::Duplicate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("phone.dir", c.before);
    PhoneDirectory mine;
    ASSERT_TRUE(mine.open(path));
    ASSERT_FALSE(mine.scan(lineOf(c.chosen)));
    PhoneDirectory other;
    ASSERT_TRUE(other.open(path));
    ASSERT_FALSE(other.scan(lineOf(c.storedMeanwhile)));
    PhoneDirRecord theirs = PhoneDirRecord::prepare(c.storedMeanwhile, ExitInfoRecord{}, "x");
    ASSERT_EQ(other.store(theirs, lineOf(c.storedMeanwhile)).result, PhoneDirectory::Store::Stored);
    const std::string afterOther = dir.read("phone.dir");

    PhoneDirRecord record = PhoneDirRecord::prepare(c.chosen, ExitInfoRecord{}, "12-20-26");
    EXPECT_EQ(mine.store(record, lineOf(c.chosen)).result, c.result);
    EXPECT_FALSE(mine.opened());
    const std::string file = dir.read("phone.dir");
    if (c.result == PhoneDirectory::Store::Duplicate) {
      EXPECT_EQ(file, afterOther);
    } else {
      EXPECT_EQ(file, afterOther + std::string(record.bytes().begin(), record.bytes().end()));
    }
  }
}

// dirscrub puts a converted copy in the directory's place while a node
// calls its caller back: the node's store checks and adds to the copy,
// not to the file it scanned, which nobody reads any more.
TEST(PhoneDirectory, AStoreAfterTheDirectoryWasReplacedGoesIntoTheNewFile) {
  TempDir dir;
  const std::string path = dir.write("phone.dir", directoryOf({"(416)555-1234"}));
  PhoneDirectory mine;
  ASSERT_TRUE(mine.open(path));
  ASSERT_FALSE(mine.scan(lineOf("9055550000")));
  const std::string converted = directoryOf({"4165551234  ", "9055550000  "});
  {
    platform::File old;
    ASSERT_TRUE(old.open(path, platform::File::Mode::ReadWrite));
    old.lock();
    platform::FileReplacement copy;
    ASSERT_TRUE(copy.begin(path));
    ASSERT_TRUE(copy.file().append(converted));
    ASSERT_TRUE(copy.commit());
  }
  PhoneDirRecord record = PhoneDirRecord::prepare("9055550000", ExitInfoRecord{}, "12-20-26");
  EXPECT_EQ(mine.store(record, lineOf("9055550000")).result, PhoneDirectory::Store::Duplicate)
      << "the copy holds a record the scanned file did not";
  ASSERT_TRUE(mine.open(path));
  ASSERT_FALSE(mine.scan(lineOf("2125550000")));
  std::filesystem::rename(path, dir / "old.dir");
  dir.write("phone.dir", converted);
  record = PhoneDirRecord::prepare("2125550000", ExitInfoRecord{}, "12-20-26");
  EXPECT_EQ(mine.store(record, lineOf("2125550000")).result, PhoneDirectory::Store::Stored);
  EXPECT_EQ(dir.read("phone.dir"),
            converted + std::string(record.bytes().begin(), record.bytes().end()));
  EXPECT_EQ(dir.read("old.dir"), converted);
}

// Two nodes verify one number at once: both scan before either stores, and
// exactly one of them stores it.
TEST(PhoneDirectory, TwoProcessesStoringOneNumberStoreItOnce) {
  TempDir dir;
  const std::string path = dir / "phone.dir";
  int scanned[2];
  ASSERT_EQ(pipe(scanned), 0);
  StartGate go;
  std::deque<ChildProcess> children;
  for (int child = 0; child < 2; ++child) {
    children.emplace_back([&] {
      close(scanned[0]);
      PhoneDirectory directory;
      if (!directory.open(path) || directory.scan(lineOf("4165551234"))) return 9;
      char byte = 's';
      if (write(scanned[1], &byte, 1) != 1 || !go.pass()) return 9;
      auto record = PhoneDirRecord::prepare("4165551234", ExitInfoRecord{}, "12-20-26");
      return static_cast<int>(directory.store(record, lineOf("4165551234")).result);
    });
    ASSERT_TRUE(children.back().started());
  }
  close(scanned[1]);
  char byte;
  for (int child = 0; child < 2; ++child) ASSERT_EQ(read(scanned[0], &byte, 1), 1);
  go.open();
  close(scanned[0]);
  std::map<int, int> results;
  for (ChildProcess& child : children) {
    const int code = child.exitCode();
    ASSERT_NE(code, -1);
    ++results[code];
  }
  EXPECT_EQ(results, (std::map<int, int>{{static_cast<int>(PhoneDirectory::Store::Stored), 1},
                                         {static_cast<int>(PhoneDirectory::Store::Duplicate), 1}}));
  EXPECT_EQ(dir.read("phone.dir").size(), PhoneDirRecord::kSize);
}

TEST(PhoneDirectory, PreparedRecordCarriesTheCallerByteForByte) {
  ExitInfoRecord caller;
  caller.setUserName("John Smith");
  caller.bytes()[241 + 1 + 20] = 0xE9;  // past the name: copied all the same
  caller.setUserRecordNumber(0x1234);
  PhoneDirRecord record = PhoneDirRecord::prepare("5551234", caller, "12-20-26");
  std::string bytes(record.bytes().begin(), record.bytes().end());
  EXPECT_EQ(bytes.substr(0, 12), "5551234     ");
  EXPECT_EQ(bytes.substr(12, 36),
            std::string(caller.bytes().begin() + 241, caller.bytes().begin() + 277));
  EXPECT_EQ(bytes.substr(48, 8), "12-20-26");
  EXPECT_EQ(bytes.substr(56, 4), std::string("\x34\x12\0\0", 4));

  EXPECT_EQ(PhoneDirRecord::prepare("41655512349999", caller, "12-20-26").phoneNumber(),
            "416555123499");
}

// Two nodes that both scanned the directory append at the same moment,
// many times over: every record lands whole at a place of its own.
TEST(PhoneDirectory, AppendsFromTwoProcessesStayWhole) {
  TempDir dir;
  const std::string path = dir / "phone.dir";
  constexpr int kAppends = 200;
  StartGate go;
  std::deque<ChildProcess> children;
  for (int child = 0; child < 2; ++child) {
    children.emplace_back([&, child] {
      if (!go.pass()) return 2;
      PhoneDirRecord record =
          PhoneDirRecord::prepare(std::to_string(child) + "555123", ExitInfoRecord{}, "12-20-26");
      for (int i = 0; i < kAppends; ++i) {
        PhoneDirectory directory;
        (void)directory.open(path);
        directory.scan(lineOf("0"));
        if (directory.store(record, lineOf("0")).result != PhoneDirectory::Store::Stored) return 3;
      }
      return 0;
    });
    ASSERT_TRUE(children.back().started());
  }
  go.open();
  for (ChildProcess& child : children) EXPECT_EQ(child.exitCode(), 0);

  std::string file = dir.read("phone.dir");
  ASSERT_EQ(file.size(), 2u * kAppends * PhoneDirRecord::kSize);
  std::map<std::string, int> records;
  for (std::size_t at = 0; at < file.size(); at += PhoneDirRecord::kSize) {
    ++records[file.substr(at, PhoneDirRecord::kSize)];
  }
  ASSERT_EQ(records.size(), 2u);
  for (const auto& [bytes, count] : records) EXPECT_EQ(count, kAppends) << bytes.substr(0, 12);
}

}  // namespace
}  // namespace bbsfiles
