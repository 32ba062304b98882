// The phone directory: the duplicate rule, the scan, the prepared record,
// the record number of an append and appends from two nodes at once.
#include "bbsfiles/phone_directory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/tests/temp_dir.h"

namespace bbsfiles {
namespace {

using platform::testing::TempDir;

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

TEST(PhoneDirectory, DuplicateRule) {
  struct Case {
    const char* chosen;
    const char* stored;
    bool duplicate;
  };
  const Case cases[] = {
      {"5551234", "4165551234", true},  // seven against ten
      {"4165551234", "5551234", true},  // ten against seven
      {"4165551234", "4165551234", true},
      {"4165551234", "9055551234", false},  // another area code
      {"5551234", "14165551234", true},     // seven against a leading 1 and ten
      {"14165551234", "4165551234", false},
      {"5551234", "5551235", false},
      {"555", "555", true},
      {"5551234", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " / " + c.stored);
    EXPECT_EQ(isDuplicateNumber(c.chosen, c.stored), c.duplicate);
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
    EXPECT_EQ(directory.scan(path, c.chosen), c.duplicate);
    EXPECT_TRUE(directory.opened());
  }
}

TEST(PhoneDirectory, ScanReadsPastTheFirstBlockOfRecords) {
  std::vector<std::string> fields;
  for (int i = 0; i < 300; ++i) fields.push_back("416" + std::to_string(1000000 + i) + "  ");
  TempDir dir;
  std::string path = dir.write("phone.dir", directoryOf(fields));
  PhoneDirectory directory;
  EXPECT_TRUE(directory.scan(path, "1000299"));
  EXPECT_FALSE(directory.scan(path, "1000300"));
}

TEST(PhoneDirectory, MissingFileIsCreatedEmptyAndGetsOneRecord) {
  TempDir dir;
  PhoneDirectory directory;
  EXPECT_FALSE(directory.scan(dir / "phone.dir", "5551234"));
  EXPECT_TRUE(std::filesystem::exists(dir / "phone.dir"));
  ExitInfoRecord caller;
  PhoneDirRecord record = PhoneDirRecord::prepare("5551234", caller, "12-20-26");
  directory.append(record);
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
  ASSERT_FALSE(directory.scan(path, "9055551234"));
  PhoneDirRecord record = PhoneDirRecord::prepare("9055551234", ExitInfoRecord{}, "01-02-03");
  directory.append(record);
  std::string file = dir.read("phone.dir");
  ASSERT_EQ(file.size(), 180u);  // record 3
  EXPECT_EQ(file.substr(0, 100), stray);
  EXPECT_EQ(file.substr(120), std::string(record.bytes().begin(), record.bytes().end()));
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
      directory.scan(path, "0");
      directory.append(record);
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
