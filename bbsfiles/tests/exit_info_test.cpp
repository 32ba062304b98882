// EXITINFO.BBS: the string fields, the numbers, and reading and writing the
// first 476 bytes of the file without touching anything else.
#include "bbsfiles/exit_info.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/tests/temp_dir.h"

namespace bbsfiles {
namespace {

using platform::testing::TempDir;

// A file of count bytes that differ from their neighbours, so that a byte
// written at the wrong place shows.
std::string patternBytes(std::size_t count) {
  std::string bytes(count, 0);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 % 251 + 1);
  return bytes;
}

std::string bytesOf(const ExitInfoRecord& record) {
  return {record.bytes().begin(), record.bytes().end()};
}

TEST(ExitInfo, StringFieldsTakeTheLengthByteAtMostTheAreaWide) {
  struct Case {
    const char* field;
    std::size_t at, width;
    std::function<std::string(const ExitInfoRecord&)> read;
    std::uint8_t length;
  };
  const Case cases[] = {
      {"homePhone empty", 332, 12, &ExitInfoRecord::homePhone, 0},
      {"userName", 241, 35, &ExitInfoRecord::userName, 10},
      {"location full", 277, 25, &ExitInfoRecord::location, 25},
      {"password oversize", 303, 15, &ExitInfoRecord::password, 20},
      {"dataPhone oversize", 319, 12, &ExitInfoRecord::dataPhone, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ExitInfoRecord record;
    std::string bytes = patternBytes(ExitInfoRecord::kSize);
    std::copy(bytes.begin(), bytes.end(), record.bytes().begin());
    record.bytes()[c.at] = c.length;
    std::size_t shown = std::min<std::size_t>(c.length, c.width);
    EXPECT_EQ(c.read(record), bytes.substr(c.at + 1, shown));
  }
}

TEST(ExitInfo, WritingAStringFieldBlankFillsAndCutsAtTheArea) {
  const std::pair<std::string, std::string> cases[] = {
      {"5551234", "5551234     "},
      {"", "            "},
      {"416-555-1234", "416-555-1234"},
      {"(416)555-1234", "(416)555-123"},  // 14 characters keep their first 12
  };
  for (const auto& [phone, area] : cases) {
    SCOPED_TRACE(phone);
    ExitInfoRecord record;
    record.bytes().fill('#');
    record.setDataPhone(phone);
    EXPECT_EQ(record.bytes()[319], std::min<std::size_t>(phone.size(), 12));
    EXPECT_EQ(bytesOf(record).substr(320, 12), area);
    EXPECT_EQ(record.bytes()[332], '#');  // the next field is not touched
    EXPECT_EQ(record.dataPhone(), phone.substr(0, 12));
  }
}

TEST(ExitInfo, NumbersAreLittleEndianAtTheirOffsets) {
  ExitInfoRecord record;
  record.setBaudRate(2400);
  record.setSecurityLevel(0x1234);
  record.setTimeLimit(0xBEEF);
  record.setUserRecordNumber(-2);
  record.setFlagSet(0, 0xA1);
  record.setFlagSet(3, 0xD4);
  const std::pair<std::size_t, std::uint8_t> bytes[] = {
      {0, 0x60},   {1, 0x09},   {373, 0x34}, {374, 0x12}, {435, 0xEF},
      {436, 0xBE}, {445, 0xFE}, {446, 0xFF}, {361, 0xA1}, {364, 0xD4},
  };
  for (const auto& [at, value] : bytes) EXPECT_EQ(record.bytes()[at], value) << "offset " << at;
  EXPECT_EQ(record.baudRate(), 2400);
  EXPECT_EQ(record.userRecordNumber(), -2);
  EXPECT_EQ(record.timeLimit(), 0xBEEF);
}

TEST(ExitInfo, ReadsTheFirst476BytesAndZerosForAShortFile) {
  TempDir dir;
  const std::pair<std::size_t, std::string> files[] = {
      {600, "long"}, {476, "exact"}, {100, "short"}, {0, "empty"}};
  for (const auto& [size, name] : files) {
    SCOPED_TRACE(name);
    std::string bytes = patternBytes(size);
    ExitInfoRecord record;
    record.bytes().fill('#');
    ASSERT_TRUE(readExitInfo(dir.write(name, bytes), record));
    std::string expected = bytes.substr(0, ExitInfoRecord::kSize);
    expected.resize(ExitInfoRecord::kSize, '\0');
    EXPECT_EQ(bytesOf(record), expected);
  }
  ExitInfoRecord record;
  EXPECT_FALSE(readExitInfo(dir / "missing.bbs", record));
}

TEST(ExitInfo, WriteChangesOnlyTheFieldsItSetsAndKeepsTheRest) {
  TempDir dir;
  const std::string original = patternBytes(600);
  std::string path = dir.write("exitinfo.bbs", original);
  ExitInfoRecord record;
  ASSERT_TRUE(readExitInfo(path, record));
  record.setSecurityLevel(100);
  record.setDataPhone("5551234");
  ASSERT_TRUE(writeExitInfo(path, record));

  std::string expected = original;
  expected.replace(373, 2, "\x64\x00", 2);
  expected.replace(319, 13,
                   "\x07"
                   "5551234     ");
  EXPECT_EQ(dir.read("exitinfo.bbs"), expected);
}

TEST(ExitInfo, WriteNeverLengthensOrCreatesTheFile) {
  TempDir dir;
  std::string path = dir.write("short.bbs", patternBytes(100));
  ExitInfoRecord record;
  record.bytes().fill('R');
  ASSERT_TRUE(writeExitInfo(path, record));
  EXPECT_EQ(dir.read("short.bbs"), std::string(100, 'R'));

  EXPECT_FALSE(writeExitInfo(dir / "missing.bbs", record));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.bbs"));
}

}  // namespace
}  // namespace bbsfiles
