// DOS files on Linux: names with backslashes, letters in whatever case the
// disk holds, drive letters mapped through the environment, new names kept
// as written, what the sysop is told of a file that failed; and files:
// only regular ones, opened without waiting, the text files' appends and
// lines.
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file.h"
#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

TEST(DosFiles, ResolvesNamesTheWayTheBbsWritesThem) {
  TempDir dir;
  dir.write("BBS/Ts.Cfg", "");
  dir.write("BBS/ra/EXITINFO.BBS", "");
  dir.write("both/a.txt", "");
  dir.write("both/A.TXT", "");
  DosFiles files({"TESSALY_DRIVE_C=" + dir.path(), "TESSALY_DRIVE_D=" + dir.path() + "/BBS/ra"});
  const std::string root = dir.path();
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\BBS\\TS.CFG", root + "/BBS/Ts.Cfg"},
      {"c:\\bbs\\ts.cfg", root + "/BBS/Ts.Cfg"},
      {"C:\\Bbs\\RA\\exitinfo.bbs", root + "/BBS/ra/EXITINFO.BBS"},
      {"D:EXITINFO.BBS", root + "/BBS/ra/EXITINFO.BBS"},
      {"D:\\exitinfo.bbs", root + "/BBS/ra/EXITINFO.BBS"},
      {root + "\\bbs\\TS.CFG", root + "/BBS/Ts.Cfg"},
      {"C:\\BBS\\..\\bbs\\ts.cfg", root + "/BBS/../BBS/Ts.Cfg"},
      {"C:\\bbs\\.\\\\ts.cfg", root + "/BBS/Ts.Cfg"},
      {"C:\\both\\A.TXT", root + "/both/A.TXT"},  // an exact match wins
      {"C:\\both\\a.txt", root + "/both/a.txt"},
      {"C:\\bbs\\NEW.LOG", root + "/BBS/NEW.LOG"},  // a new file keeps its name as written
      {"C:\\bbs\\Logs\\Day.Log", root + "/BBS/Logs/Day.Log"},
      {"C:\\bbs\\ts.cfg\\x", root + "/BBS/Ts.Cfg/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(files.resolve(c.name), c.path) << c.name;
}

TEST(DosFiles, DescribesAFileThatFailedWithThePathTried) {
  TempDir dir;
  DosFiles files({"TESSALY_DRIVE_C=" + dir.path(), "TESSALY_DRIVE_E="});
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\RA\\EXITINFO.BBS",
       "EXITINFOPATH C:\\RA\\EXITINFO.BBS: no such file or directory (tried " + dir.path() +
           "/RA/EXITINFO.BBS)"},
      {"D:\\RA\\EXITINFO.BBS",
       "EXITINFOPATH D:\\RA\\EXITINFO.BBS: no such file or directory (tried RA/EXITINFO.BBS; "
       "TESSALY_DRIVE_D is not set, so the drive is the current directory)"},
      {"e:exitinfo.bbs",
       "EXITINFOPATH e:exitinfo.bbs: no such file or directory (tried exitinfo.bbs; "
       "TESSALY_DRIVE_E is not set, so the drive is the current directory)"},
      {"exitinfo.bbs", "EXITINFOPATH exitinfo.bbs: no such file or directory (tried exitinfo.bbs)"},
      {"", "EXITINFOPATH names no file"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_EQ(files.describeProblem("EXITINFOPATH", name, "no such file or directory"), text);
  }
}

// A FIFO would hold open() until a writer came (or, for writing, until a
// reader did): every mode is refused at once, and so is anything else that
// is no regular file.
TEST(File, OpensOnlyRegularFilesAndNeverWaits) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {dir / "fifo", "a FIFO, not a regular file"},
      {dir / "folder", "a directory, not a regular file"},
      {"/dev/null", "a device, not a regular file"},
      {dir / "missing/file", "no such file or directory"},
  };
  alarm(10);  // a wait in open() fails the test instead of hanging it
  for (const Case& c : cases) {
    for (File::Mode mode : {File::Mode::Read, File::Mode::ReadWrite, File::Mode::ReadWriteCreate,
                            File::Mode::Append}) {
      File file;
      const platform::Outcome opened = file.open(c.path, mode);
      EXPECT_FALSE(opened) << c.path;
      EXPECT_EQ(opened.why(), c.problem) << c.path << " mode " << static_cast<int>(mode);
      EXPECT_EQ(file.notFound(), c.path.ends_with("missing/file")) << c.path;
    }
    File created;
    EXPECT_FALSE(created.createWith(c.path, "title\r\n")) << c.path;
  }
  alarm(0);
  File regular;
  const platform::Outcome opened = regular.open(dir.write("plain.txt", "x"), File::Mode::ReadWrite);
  EXPECT_TRUE(opened);
  EXPECT_EQ(opened.why(), "");
  EXPECT_TRUE(regular.writeAt(1, "yz", 2));  // blocking writes again after the open
  regular.close();
  EXPECT_EQ(dir.read("plain.txt"), "xyz");
}

TEST(File, AppendWritesAtTheEndWhateverTheMode) {
  TempDir dir;
  for (File::Mode mode : {File::Mode::ReadWrite, File::Mode::Append}) {
    std::string path = dir.write("log.txt", "first\r\n");
    File file;
    ASSERT_TRUE(file.open(path, mode));
    EXPECT_TRUE(file.append("second\r\n"));
    file.close();
    EXPECT_EQ(dir.read("log.txt"), "first\r\nsecond\r\n");
  }
}

TEST(File, SplitLinesAtCrLfOrALoneLf) {
  using Lines = std::vector<std::string>;
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\rb\r\n", {"a\rb"}},
      {" a \r\n", {" a "}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(splitLines(text), lines) << text;
}

}  // namespace
}  // namespace platform
