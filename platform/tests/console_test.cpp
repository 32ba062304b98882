// The console routines and the fixed waits: the file test, the keyboard
// flush and wait, the destructive backspace, text attributes, and waits on
// the virtual clock.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/tests/temp_dir.h"
#include "platform/waits.h"

namespace platform {
namespace {

using platform::testing::TempDir;

// The names are given in DOS form and in mixed case, while the files on disk are lowercase, so
// each hit also goes through the drive mapping and the case-blind lookup. A directory is no file
// here, and a path that runs on below a plain file (READ.ME\X) is just absent.
TEST(Console, FileExistsOnlyForAReadableFile) {
  TempDir dir;
  dir.write("bbs/read.me", "x");
  std::string readOnly = dir.write("bbs/ro.txt", "x");
  // Mode 0444 takes away write permission only: a file that can be read but not written must still
  // count as existing.
  chmod(readOnly.c_str(), 0444);
  std::string locked = dir.write("bbs/locked.txt", "x");
  chmod(locked.c_str(), 0);
  platform::DosFiles files({"TESSALY_DRIVE_C=" + dir.path()});
  struct Case {
    const char* name;
    bool exists;
  };
  const Case cases[] = {
      {"C:\\BBS\\READ.ME", true},
      {"C:\\bbs\\ro.txt", true},
      {"C:\\BBS", false},
      {"", false},
      {"C:\\BBS\\NONE.TXT", false},
      {"C:\\BBS\\READ.ME\\X", false},
      {"C:\\BBS\\LOCKED.TXT", false},
  };
  for (const Case& c : cases) {
    // chmod 000 does not keep root from reading.
    if (c.name == std::string("C:\\BBS\\LOCKED.TXT") && geteuid() == 0) continue;
    EXPECT_EQ(fileExists(files, c.name), c.exists) << c.name;
  }
}

// F1 is held apart from the typed keys, so the flush must take abc and the Enter pressed after F1
// and leave F1 pending.
TEST(Console, FlushKeyboardEmptiesTheQueueButKeepsAHotKey) {
  platform::Keyboard keyboard;
  keyboard.type("abc");
  keyboard.press(platform::keys::kF1);
  keyboard.press(platform::keys::kEnter);
  flushKeyboard(keyboard);
  EXPECT_FALSE(keyboard.keyWaiting());
  EXPECT_TRUE(keyboard.hotKeyWaiting());
}

TEST(Console, BackspaceLocalBlanksTheCellBeforeTheCursor) {
  struct Case {
    int page, row, col;            // BIOS cursor, from 0
    int blankRow, blankCol;        // BIOS cell blanked
    int reportedCol, reportedRow;  // from 1
  };
  // At column 0 the step back wraps to the end of the row above: BIOS 5,0 blanks 4,79, reported as
  // column 80, row 5. At 0,0 there is nowhere to go, so that cell itself is blanked and 1,1
  // reported. The last row repeats the wrap on page 1.
  const Case cases[] = {
      {0, 5, 0, 4, 79, 80, 5},
      {0, 0, 0, 0, 0, 1, 1},
      {0, 3, 10, 3, 9, 10, 4},
      {1, 5, 0, 4, 79, 80, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    platform::TextScreen screen;
    for (int page = 0; page < platform::TextScreen::kPages; ++page) {
      for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
        for (int col = 1; col <= platform::TextScreen::kCols; ++col) {
          // Every cell of every page starts out non-blank, so a stray write anywhere shows up in
          // the comparison below.
          screen.setCell(page, row, col, {'X', 0x1E});
        }
      }
    }
    screen.selectPage(c.page);
    screen.setCursor(c.row + 1, c.col + 1);
    // Copied before the call, then changed in one cell only: the blank must keep the attribute
    // 0x1E, and the other pages must stay untouched.
    platform::TextScreen expected = screen;
    expected.setCell(c.page, c.blankRow + 1, c.blankCol + 1, {' ', 0x1E});
    int col = 0, row = 0;
    backspaceLocal(screen, col, row);
    EXPECT_EQ(col, c.reportedCol);
    EXPECT_EQ(row, c.reportedRow);
    for (int page = 0; page < platform::TextScreen::kPages; ++page) {
      for (int r = 1; r <= platform::TextScreen::kRows; ++r) {
        for (int k = 1; k <= platform::TextScreen::kCols; ++k) {
          ASSERT_EQ(screen.cell(page, r, k), expected.cell(page, r, k))
              << page << ":" << r << "," << k;
        }
      }
    }
  }
}

TEST(Console, MakeTextAttribute) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // The low four foreground bits stay in place, foreground bit 4 moves to bit 7, and three
  // background bits go to bits 4 to 6. So 30 on 1 gives 0x0E + 0x80 + 0x10 = 0x9E, background 9
  // counts as 1, and foreground 32 drops to 0.
  const Case cases[] = {{14, 1, 0x1E}, {30, 1, 0x9E},  {7, 9, 0x17},
                        {0, 0, 0x00},  {31, 15, 0xFF}, {32, 0, 0x00}};
  for (const Case& c : cases) {
    EXPECT_EQ(makeTextAttribute(c.foreground, c.background), c.attribute)
        << c.foreground << "/" << c.background;
  }
}

TEST(Console, WaitsCountEighteenTicksASecond) {
  struct Case {
    const char* name;
    void (*wait)(platform::Clock&, std::uint16_t);
    std::uint16_t count;
    std::uint64_t ticks;
  };
  // The longest wait is 65535 * 18 = 1179630 ticks, so the product must not be cut to the 16 bits
  // of the count.
  const Case cases[] = {
      {"waitTicks 0", waitTicks, 0, 0},
      {"waitTicks 5", waitTicks, 5, 5},
      {"waitTicks 65535", waitTicks, 65535, 65535},
      {"waitSeconds 0", waitSeconds, 0, 0},
      {"waitSeconds 2", waitSeconds, 2, 36},
      {"waitSeconds 65535", waitSeconds, 65535, 65535u * 18},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock;
    std::uint64_t start = clock.ticks();
    c.wait(clock, c.count);
    EXPECT_EQ(clock.ticks() - start, c.ticks) << c.name;
  }
}

TEST(Console, AWaitAcrossMidnightEnds) {
  platform::VirtualClock clock({2026, 12, 31, 23, 59, 59});
  waitSeconds(clock, 2);  // 36 ticks: a little under two seconds
  platform::DateTime now = clock.now();
  EXPECT_EQ(std::vector<int>({now.year, now.month, now.day, now.hour, now.minute, now.second}),
            std::vector<int>({2027, 1, 1, 0, 0, 0}));
  // About 18 of the 36 ticks fall after midnight, which shows the daily count restarted during the
  // wait. An end time reckoned on that count alone would never be reached.
  EXPECT_LT(clock.ticksSinceMidnight(), 36u);
}

// Idles by pressing the next key of a script, so a wait with an empty
// queue can be watched.
class ScriptedKeys : public platform::Idler {
 public:
  // The keyboard is held by reference and must outlive this object; it has to be the one the wait
  // under test reads.
  ScriptedKeys(platform::Keyboard& keyboard, std::vector<std::uint16_t> keys)
      : keyboard_(keyboard), keys_(std::move(keys)) {}
  // The deadline is ignored and the call returns at once. After the last key it only counts, so a
  // script needs a key the wait accepts, or the wait would not end.
  void idleUntil(std::uint64_t) override {
    ++idles;
    if (next_ < keys_.size()) keyboard_.press(keys_[next_++]);
  }
  int idles = 0;

 private:
  platform::Keyboard& keyboard_;
  std::vector<std::uint16_t> keys_;
  std::size_t next_ = 0;
};

TEST(Console, WaitForKeyInIgnoresKeysNotAllowed) {
  using namespace platform::keys;
  struct Case {
    std::vector<std::uint16_t> keys;
    std::string allowed;
    char key;
  };
  // In the first row y, F1 and a are passed over and Escape returns 27 after four idles. The third
  // row shows that a typed y is matched and returned as Y.
  const Case cases[] = {
      {{ofChar('y'), kF1, ofChar('a'), kEscape}, "\r\x1B", 27},
      {{kF2, kEnter}, "\r\x1B", '\r'},
      {{ofChar('y')}, "Y", 'Y'},
      {{kF10, ofChar('q')}, "", 'Q'},
  };
  for (const Case& c : cases) {
    platform::Keyboard keyboard;
    // With trapping on, F1 would be set aside as a hot key and never reach the wait as a key to
    // refuse.
    keyboard.setTrapHotKeys(false);  // dirscrub traps no hot keys
    ScriptedKeys script(keyboard, c.keys);
    EXPECT_EQ(waitForKeyIn(keyboard, script, c.allowed), c.key);
    EXPECT_EQ(script.idles, static_cast<int>(c.keys.size()));  // one idle for each empty wait
  }
}

}  // namespace
}  // namespace platform
