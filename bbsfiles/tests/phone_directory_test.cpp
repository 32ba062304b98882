// The phone directory: the duplicate rule, the scan, the prepared record,
// the record number of a store, the check under the lock against what
// other nodes stored since the scan, and stores from two nodes at once.
#include "bbsfiles/phone_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/tests/temp_dir.h"

namespace bbsfiles {
namespace {

using platform::testing::TempDir;

// North America's plan with no AREACODE: a 7-digit number may be any
// area's.
const NumberPlan kPlan;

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
    EXPECT_EQ(isDuplicateNumber(c.chosen, c.stored, c.plan), c.duplicate);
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
      {{"9999999999  ", "5551234"}, "4165551234", true},  // a partial last record
      {{"9999999999  ", "55512"}, "4165551234", false},
      {{}, "5551234", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen + std::string(" in ") + directoryOf(c.fields));
    std::string path = dir.write("phone.dir", directoryOf(c.fields));
    PhoneDirectory directory;
    ASSERT_TRUE(directory.open(path));
    EXPECT_EQ(directory.scan(c.chosen, kPlan), c.duplicate);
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
  for (int i : {17475, 17476, 17477, 39999})
    EXPECT_TRUE(directory.scan(std::to_string(1000000 + i), kPlan));
  EXPECT_FALSE(directory.scan("1040000", kPlan));
}

TEST(PhoneDirectory, MissingFileIsCreatedEmptyAndGetsOneRecord) {
  TempDir dir;
  PhoneDirectory directory;
  ASSERT_TRUE(directory.open(dir / "phone.dir"));
  EXPECT_FALSE(directory.scan("5551234", kPlan));
  EXPECT_TRUE(std::filesystem::exists(dir / "phone.dir"));
  ExitInfoRecord caller;
  PhoneDirRecord record = PhoneDirRecord::prepare("5551234", caller, "12-20-26");
  EXPECT_EQ(directory.store(record, "5551234", kPlan), PhoneDirectory::Store::Stored);
  EXPECT_FALSE(directory.opened());
  EXPECT_EQ(dir.read("phone.dir"), std::string(record.bytes().begin(), record.bytes().end()));
}

TEST(PhoneDirectory, RecordNumberRoundsTheLengthHalfToEven) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 1}, {29, 1}, {30, 1}, {31, 2}, {60, 2}, {90, 3}, {100, 3}, {150, 3}, {210, 5}, {600, 11},
  };
  for (const auto& [length, record] : cases) EXPECT_EQ(nextRecordNumber(length), record) << length;
}

TEST(PhoneDirectory, AppendAfterStrayBytesGoesToTheRoundedRecord) {
  TempDir dir;
  const std::string stray = directoryOf({"4165551234  "}) + std::string(40, 's');
  std::string path = dir.write("phone.dir", stray);
  PhoneDirectory directory;
  ASSERT_TRUE(directory.open(path));
  ASSERT_FALSE(directory.scan("9055551234", kPlan));
  PhoneDirRecord record = PhoneDirRecord::prepare("9055551234", ExitInfoRecord{}, "01-02-03");
  EXPECT_EQ(directory.store(record, "9055551234", kPlan), PhoneDirectory::Store::Stored);
  std::string file = dir.read("phone.dir");
  ASSERT_EQ(file.size(), 180u);  // record 3
  EXPECT_EQ(file.substr(0, 100), stray);
  EXPECT_EQ(file.substr(120), std::string(record.bytes().begin(), record.bytes().end()));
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
    EXPECT_FALSE(directory.open(path)) << path;
    EXPECT_EQ(directory.problem(), problem) << path;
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
    ASSERT_FALSE(mine.scan(c.chosen, kPlan));
    PhoneDirectory other;
    ASSERT_TRUE(other.open(path));
    ASSERT_FALSE(other.scan(c.storedMeanwhile, kPlan));
    PhoneDirRecord theirs = PhoneDirRecord::prepare(c.storedMeanwhile, ExitInfoRecord{}, "x");
    ASSERT_EQ(other.store(theirs, c.storedMeanwhile, kPlan), PhoneDirectory::Store::Stored);
    const std::string afterOther = dir.read("phone.dir");

    PhoneDirRecord record = PhoneDirRecord::prepare(c.chosen, ExitInfoRecord{}, "12-20-26");
    EXPECT_EQ(mine.store(record, c.chosen, kPlan), c.result);
    EXPECT_FALSE(mine.opened());
    const std::string file = dir.read("phone.dir");
    if (c.result == PhoneDirectory::Store::Duplicate) {
      EXPECT_EQ(file, afterOther);
    } else {
      EXPECT_EQ(file, afterOther + std::string(record.bytes().begin(), record.bytes().end()));
    }
  }
}

// Two nodes verify one number at once: both scan before either stores, and
// exactly one of them stores it.
TEST(PhoneDirectory, TwoProcessesStoringOneNumberStoreItOnce) {
  TempDir dir;
  const std::string path = dir / "phone.dir";
  int scanned[2];
  int go[2];
  ASSERT_EQ(pipe(scanned), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child > 0) continue;
    close(scanned[0]);
    close(go[1]);
    PhoneDirectory directory;
    if (!directory.open(path) || directory.scan("4165551234", kPlan)) _exit(9);
    char byte = 's';
    if (write(scanned[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(9);
    auto record = PhoneDirRecord::prepare("4165551234", ExitInfoRecord{}, "12-20-26");
    _exit(static_cast<int>(directory.store(record, "4165551234", kPlan)));
  }
  close(scanned[1]);
  close(go[0]);
  char byte;
  for (int child = 0; child < 2; ++child) ASSERT_EQ(read(scanned[0], &byte, 1), 1);
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  close(scanned[0]);
  std::map<int, int> results;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ++results[WEXITSTATUS(status)];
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
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] > 0) continue;
    close(go[1]);
    char start;
    if (read(go[0], &start, 1) != 1) _exit(2);
    PhoneDirRecord record =
        PhoneDirRecord::prepare(std::to_string(child) + "555123", ExitInfoRecord{}, "12-20-26");
    for (int i = 0; i < kAppends; ++i) {
      PhoneDirectory directory;
      directory.open(path);
      directory.scan("0", kPlan);
      if (directory.store(record, "0", kPlan) != PhoneDirectory::Store::Stored) _exit(3);
    }
    _exit(0);
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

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
