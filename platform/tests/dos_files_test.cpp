// DOS files on Linux: names with backslashes, letters in whatever case the
// disk holds, drive letters mapped through the environment, new names kept
// as written; and the text files' appends and lines.
#include "platform/dos_files.h"

#include <gtest/gtest.h>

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
