// EXITINFO.BBS: the layout a file's size tells, the string fields, the
// numbers, and reading and writing the record without touching anything
// else.
#include "bbsfiles/exit_info.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "platform/tests/child_process.h"
#include "platform/tests/temp_dir.h"

namespace bbsfiles {
namespace {

using platform::testing::ChildProcess;
using platform::testing::TempDir;

// A file of count bytes that differ from their neighbours, so that a byte
// written at the wrong place shows.
std::string patternBytes(std::size_t count) {
  // Byte i is i * 7 % 251 + 1, so the bytes begin 1, 8, 15, are never zero and repeat after 251. A
  // byte depends on its offset alone, so a shorter pattern is the beginning of a longer one; the
  // tests rely on this when they compare a record with the start of a file.
  std::string bytes(count, 0);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 % 251 + 1);
  return bytes;
}

// The copy goes by begin and end, so zero bytes inside the record stay in the string and offsets
// in it are the record's offsets.
std::string bytesOf(const ExitInfoRecord& record) {
  return {record.bytes().begin(), record.bytes().end()};
}

// The record's bytes equal the first layout.size bytes of any patternBytes file at least that
// long.
ExitInfoRecord patterned(const ExitInfoLayout& layout) {
  ExitInfoRecord record(layout);
  std::string bytes = patternBytes(layout.size);
  std::copy(bytes.begin(), bytes.end(), record.bytes().begin());
  return record;
}

platform::File opened(const std::string& path, platform::File::Mode mode) {
  platform::File file;
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function that
  // returns a File cannot do. After a failure the caller goes on with the file that did not open.
  EXPECT_TRUE(file.open(path, mode)) << path;
  return file;
}

// A size between the layouts is more likely a 2.x record cut short than a
// 1.x one with something after it: refused, never read by a guess.
TEST(ExitInfo, TheFileSizeTellsTheLayout) {
  const std::string tooFew = ", too few for a caller record (476 or more)";
  const std::string between =
      ": more than a RemoteAccess 1.x record (476 to 1024), fewer than a 2.x one (2363 or "
      "more), so likely a 2.x record cut short";
  // Each limit is tried on both sides: 475 and 476, 1024 and 1025, 2362 and 2363. Above 2363 the
  // size has no upper limit here.
  const std::tuple<std::int64_t, const ExitInfoLayout*, std::string> cases[] = {
      {0, nullptr, "holds 0 bytes" + tooFew},
      {475, nullptr, "holds 475 bytes" + tooFew},
      {476, &kRemoteAccess1, ""},
      {600, &kRemoteAccess1, ""},
      {1024, &kRemoteAccess1, ""},
      {1025, nullptr, "holds 1025 bytes" + between},
      {2362, nullptr, "holds 2362 bytes" + between},
      {2363, &kRemoteAccess2, ""},
      {2364, &kRemoteAccess2, ""},
      {4096, &kRemoteAccess2, ""},
  };
  for (const auto& [size, layout, refused] : cases) {
    // The layouts are compared by address, so layoutForSize has to return the shared constants
    // themselves, not copies, and null for a refused size.
    EXPECT_EQ(layoutForSize(size), layout) << size;
    // An accepted size gives an empty reason, which is why those rows hold an empty string.
    EXPECT_EQ(readableSize(size).why(), refused) << size;
  }
}

TEST(ExitInfo, StringFieldsTakeTheLengthByteAtMostTheAreaWide) {
  struct Case {
    const char* field;
    const ExitInfoLayout* layout;
    // The offset is that of the length byte; the text starts one byte after it and width counts
    // the text alone.
    std::size_t at, width;
    std::function<std::string(const ExitInfoRecord&)> read;
    std::uint8_t length;
  };
  const Case cases[] = {
      {"homePhone empty", &kRemoteAccess1, 332, 12, &ExitInfoRecord::homePhone, 0},
      {"userName", &kRemoteAccess1, 241, 35, &ExitInfoRecord::userName, 10},
      {"location full", &kRemoteAccess1, 277, 25, &ExitInfoRecord::location, 25},
      {"password oversize", &kRemoteAccess1, 303, 15, &ExitInfoRecord::password, 20},
      {"dataPhone oversize", &kRemoteAccess1, 319, 12, &ExitInfoRecord::dataPhone, 255},
      {"2.x userName", &kRemoteAccess2, 241, 35, &ExitInfoRecord::userName, 11},
      {"2.x location", &kRemoteAccess2, 277, 25, &ExitInfoRecord::location, 5},
      {"2.x password", &kRemoteAccess2, 1210, 15, &ExitInfoRecord::password, 6},
      {"2.x dataPhone full", &kRemoteAccess2, 628, 15, &ExitInfoRecord::dataPhone, 15},
      {"2.x homePhone oversize", &kRemoteAccess2, 644, 15, &ExitInfoRecord::homePhone, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ExitInfoRecord record = patterned(*c.layout);
    // Only the length byte is changed. The pattern stays in the text area and behind it, so a read
    // that starts a byte off or runs past the area gives a different string.
    record.bytes()[c.at] = c.length;
    // A length byte larger than the area is cut to the width, not refused: 255 in the 12-byte
    // dataPhone shows 12 characters, 20 in the 15-byte password shows 15.
    std::size_t shown = std::min<std::size_t>(c.length, c.width);
    EXPECT_EQ(c.read(record), bytesOf(record).substr(c.at + 1, shown));
  }
}

TEST(ExitInfo, WritingAPhoneBlankFillsAndCutsAtTheArea) {
  struct Case {
    const ExitInfoLayout* layout;
    std::string phone;
    std::string area;
  };
  const Case cases[] = {
      {&kRemoteAccess1, "5551234", "5551234     "},
      {&kRemoteAccess1, "", "            "},
      {&kRemoteAccess1, "416-555-1234", "416-555-1234"},
      {&kRemoteAccess1, "(416)555-1234", "(416)555-123"},  // 13 keep their first 12
      {&kRemoteAccess2, "(416)555-1234", "(416)555-1234  "},
      {&kRemoteAccess2, "1-(416)555-1234", "1-(416)555-1234"},
      {&kRemoteAccess2, "1-(416)-555-1234", "1-(416)-555-123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    ExitInfoRecord record(*c.layout);
    // With every byte a '#' beforehand, the blanks found later must have been written by
    // setDataPhone.
    std::fill(record.bytes().begin(), record.bytes().end(), '#');
    record.setDataPhone(c.phone);
    const std::size_t at = c.layout->dataPhone;
    // The length byte counts the characters kept, without the blanks: 7 for "5551234", and 12 for
    // the 13 characters of "(416)555-1234" in a 1.x record.
    EXPECT_EQ(record.bytes()[at], std::min(c.phone.size(), c.layout->phoneWidth));
    EXPECT_EQ(bytesOf(record).substr(at + 1, c.layout->phoneWidth), c.area);
    // This next byte is homePhone's length byte in both layouts (319 + 1 + 12 = 332, 628 + 1 + 15
    // = 644), so writing one character too many would damage the other number.
    EXPECT_EQ(record.bytes()[at + 1 + c.layout->phoneWidth], '#');  // the next byte stays
    EXPECT_EQ(record.dataPhone(), c.phone.substr(0, c.layout->phoneWidth));
  }
}

TEST(ExitInfo, NumbersAndFlagsAreLittleEndianAtTheLayoutsOffsets) {
  for (const ExitInfoLayout* layout : {&kRemoteAccess1, &kRemoteAccess2}) {
    SCOPED_TRACE(layout->size);
    ExitInfoRecord record(*layout);
    // 2400 is 0x0960, so byte 0 holds 0x60 and byte 1 holds 0x09; the baud rate sits at offset 0
    // in both layouts.
    record.setBaudRate(2400);
    record.setSecurityLevel(0x1234);
    // Above 32767 on purpose: the time limit must read back as 0xBEEF, not as a negative number.
    record.setTimeLimit(0xBEEF);
    // The record number is signed: -2 is stored as 0xFFFE, low byte first, and must come back as
    // -2.
    record.setUserRecordNumber(-2);
    record.setFlagSet(0, 0xA1);
    record.setFlagSet(3, 0xD4);
    const std::pair<std::size_t, std::uint8_t> bytes[] = {
        {0, 0x60},
        {1, 0x09},
        {layout->securityLevel, 0x34},
        {layout->securityLevel + 1, 0x12},
        {layout->timeLimit, 0xEF},
        {layout->timeLimit + 1, 0xBE},
        {layout->userRecordNumber, 0xFE},
        {layout->userRecordNumber + 1, 0xFF},
        {layout->flagSets, 0xA1},
        {layout->flagSets + 3, 0xD4},
    };
    for (const auto& [at, value] : bytes) EXPECT_EQ(record.bytes()[at], value) << "offset " << at;
    EXPECT_EQ(record.baudRate(), 2400);
    EXPECT_EQ(record.userRecordNumber(), -2);
    EXPECT_EQ(record.timeLimit(), 0xBEEF);
    EXPECT_EQ(record.flagSet(3), 0xD4);
  }
  // The loop takes its offsets from the layout itself and would pass with a wrong one, so two
  // offsets of the 2.x layout are checked against plain numbers.
  EXPECT_EQ(kRemoteAccess2.flagSets, 677u);
  EXPECT_EQ(kRemoteAccess2.securityLevel, 691u);
}

TEST(ExitInfo, ReadsTheRecordOfTheLayoutAndRefusesAShortFile) {
  TempDir dir;
  struct Case {
    std::size_t size;
    std::size_t read;  // 0: refused
  };
  // Bytes behind the record are left out: 600 gives the 476 of a 1.x record, 3000 the 2363 of a
  // 2.x one.
  const Case cases[] = {{600, 476}, {476, 476}, {2363, 2363}, {3000, 2363},
                        {1025, 0},  {475, 0},   {10, 0},      {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes = patternBytes(c.size);
    // The record starts as 1.x in every case, so the 2.x files also show that reading switches the
    // layout to the one the file's size tells.
    ExitInfoRecord record = patterned(kRemoteAccess1);
    const ExitInfoRecord before = record;
    EXPECT_EQ(
        readExitInfo(opened(dir.write("exitinfo.bbs", bytes), platform::File::Mode::Read), record),
        c.read != 0);
    // A refused file must leave the caller's record as it was, not half filled.
    if (c.read == 0) {
      EXPECT_EQ(record, before);
    } else {
      EXPECT_EQ(bytesOf(record), bytes.substr(0, c.read));
      EXPECT_EQ(record.remoteAccess2(), c.read == 2363);
    }
  }
}

TEST(ExitInfo, WriteChangesOnlyTheFieldsItSetsAndKeepsTheRest) {
  struct Case {
    std::size_t fileSize;
    const ExitInfoLayout* layout;
  };
  for (const Case& c :
       {Case{600, &kRemoteAccess1}, Case{2363, &kRemoteAccess2}, Case{4096, &kRemoteAccess2}}) {
    SCOPED_TRACE(c.fileSize);
    TempDir dir;
    const std::string original = patternBytes(c.fileSize);
    std::string path = dir.write("exitinfo.bbs", original);
    ExitInfoRecord record;
    ASSERT_TRUE(readExitInfo(opened(path, platform::File::Mode::Read), record));
    record.setSecurityLevel(100);
    record.setDataPhone("5551234");
    ASSERT_TRUE(writeExitInfo(path, record).done());

    std::string expected = original;
    // 100 is 0x64, low byte first. The count of 2 is needed because the second byte is zero, where
    // a plain C string would end.
    expected.replace(c.layout->securityLevel, 2, "\x64\x00", 2);
    expected[c.layout->dataPhone] = 7;
    // The blanks fill the whole area: 5 behind the seven digits in a 1.x record, 8 in a 2.x one.
    expected.replace(c.layout->dataPhone + 1, c.layout->phoneWidth,
                     std::string("5551234").append(c.layout->phoneWidth - 7, ' '));
    EXPECT_EQ(dir.read("exitinfo.bbs"), expected);
  }
}

TEST(ExitInfo, WriteNeverLengthensTheFile) {
  TempDir dir;
  std::string path = dir.write("short.bbs", patternBytes(100));
  // The record is longer than the 100-byte file. Writing puts in only what fits and still reports
  // success, although readExitInfo would refuse a file of this size.
  ExitInfoRecord record;
  std::fill(record.bytes().begin(), record.bytes().end(), 'R');
  ASSERT_TRUE(writeExitInfo(path, record).done());
  EXPECT_EQ(dir.read("short.bbs"), std::string(100, 'R'));
}

// The record is replaced whole: the new file takes the old one's
// permissions, and through a symbolic link the file it leads to is
// replaced, the link kept.
TEST(ExitInfo, WriteReplacesTheFileKeepingItsPermissions) {
  TempDir dir;
  const std::string original = patternBytes(600);
  const std::string path = dir.write("exitinfo.bbs", original);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string link = dir.path() + "/EXITINFO.LNK";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  ExitInfoRecord record = patterned(kRemoteAccess1);
  record.setSecurityLevel(20);
  ASSERT_TRUE(writeExitInfo(link, record).done());
  // The 124 bytes behind the 476-byte record must be carried over into the new file.
  EXPECT_EQ(dir.read("exitinfo.bbs"), bytesOf(record) + original.substr(476));
  struct stat info {};
  // lstat does not follow links, so this looks at the record file itself and the call below at the
  // link itself.
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // The new file is made beside the file the link leads to, under its name with ".new", and must
  // be gone once it has taken the old one's place.
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// A replacement that cannot be made (here the new file's name is taken by
// a directory) leaves the old record and says why; so does the check made
// before anyone is called.
TEST(ExitInfo, AReplacementThatFailsLeavesTheOldRecord) {
  TempDir dir;
  const std::string original = patternBytes(476);
  const std::string path = dir.write("exitinfo.bbs", original);
  std::filesystem::create_directory(path + ".new");
  ExitInfoRecord record = patterned(kRemoteAccess1);
  record.setSecurityLevel(20);
  EXPECT_EQ(writeExitInfo(path, record).why(), "a directory, not a regular file");
  EXPECT_EQ(dir.read("exitinfo.bbs"), original);
  // The record file has to exist already: a missing one is a failure with its reason, not a file
  // to create.
  EXPECT_EQ(writeExitInfo(dir.path() + "/missing.bbs", record).why(), "no such file or directory");
  EXPECT_EQ(canReplaceExitInfo(dir.path() + "/missing.bbs").why(),
            "cannot be opened for writing: no such file or directory");
  EXPECT_TRUE(canReplaceExitInfo(path).done());
}

// A writer killed at any moment of the replacement leaves the old record
// or the new one whole, never a mix, and the next write goes through.
TEST(ExitInfo, AKillDuringTheReplacementLeavesTheOldOrTheNewRecord) {
  TempDir dir;
  // 100 bytes behind the record make a file of 576, still within the 1.x sizes, so each
  // replacement has a tail to carry over as well.
  const std::string tail = patternBytes(3000).substr(0, 100);
  ExitInfoRecord first = patterned(kRemoteAccess1);
  ExitInfoRecord second = first;
  second.setSecurityLevel(20);
  second.setDataPhone("5551234");
  const std::string path = dir.write("exitinfo.bbs", bytesOf(first) + tail);
  // The only two contents allowed after a kill, each with its tail; a cut or mixed file is in
  // neither and counts 0.
  const std::set<std::string> whole = {bytesOf(first) + tail, bytesOf(second) + tail};
  for (int kill = 0; kill < 20; ++kill) {
    ChildProcess writer([&]() -> int {
      // The child never leaves this loop. It writes second first and then alternates, so nearly
      // every replacement changes the contents.
      for (int i = 0;; ++i) (void)writeExitInfo(path, i % 2 ? first : second);
    });
    ASSERT_TRUE(writer.started());
    // The delays run from 200 to 3050 microseconds in steps of 150, so the kills fall at different
    // points of the writing.
    usleep(static_cast<useconds_t>(200 + kill * 150));
    writer.signal(SIGKILL);
    // The writer must have ended before the file is read, or it could still replace it during the
    // check.
    writer.wait();
    EXPECT_EQ(whole.count(dir.read("exitinfo.bbs")), 1u) << "kill " << kill;
  }
  // A killed writer may leave its unfinished new file behind; that must not stop the next write.
  ASSERT_TRUE(writeExitInfo(path, second).done());
  EXPECT_EQ(dir.read("exitinfo.bbs"), bytesOf(second) + tail);
}

}  // namespace
}  // namespace bbsfiles
