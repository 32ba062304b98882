// The local screen: the status bar cell by cell, the update marks, the
// banner window and its frames, direct writes into video memory, the other
// display mode's printed form, and the screen given back after a chat.
#include "term/local_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "platform/console.h"
#include "term/tests/term_rig.h"

namespace {

using term_rig::TermRig;

// Character 254 is the small solid square of code page 437. The cast is needed because the value
// does not fit a signed char.
constexpr char kMark = static_cast<char>(254);

// The rig in DIRECT mode, with the screen under test wired to the rig's own config, caller, I/O
// and log. Tests change config and caller after construction and expect the next show call to
// follow them.
struct ScreenRig : TermRig {
  ScreenRig() { config.displayMode = "DIRECT"; }
  // Rows and columns count from 1, and the characters come back as raw screen bytes, so a cell
  // that was never written takes part in the comparison too.
  std::string rowText(int row, int col, int length, int page = 0) const {
    std::string text;
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>(world.screen.cell(page, row, col + i).ch);
    }
    return text;
  }
  // The attributes of a stretch of a row, when all are alike; else -1.
  int rowAttribute(int row, int col, int length) const {
    // An attribute is a byte from 0 to 255, so -1 for a mixed stretch can never be mistaken for a
    // colour.
    const int first = world.screen.cell(0, row, col).attr;
    for (int i = 1; i < length; ++i) {
      if (world.screen.cell(0, row, col + i).attr != first) return -1;
    }
    return first;
  }
  // As a member of the derived struct it is built after the whole TermRig base, so everything
  // passed to it already exists.
  term::LocalScreen screen{world.platform(), config, caller, io, log};
};

TEST(LocalScreen, StatusBarPlacesEachFieldInItsColumns) {
  ScreenRig rig;
  rig.caller.setUserName("Maximilian");
  rig.caller.setLocation("Philadelphia");
  rig.config.foreground = 14;
  rig.config.background = 1;
  rig.screen.showStatusBar();
  // The text takes 1 + 10 + 2 + 12 = 25 columns and 38 blanks pad it to 63, so the legend covers
  // columns 64 to 78.
  EXPECT_EQ(rig.rowText(24, 1, 80),
            " Maximilian  Philadelphia" + std::string(38, ' ') + "Upd: S T F P L " + "  ");
  // The keys and the speed end at column 37 and 26 blanks again lead to column 63, which puts the
  // 15 columns of marks exactly under the legend.
  EXPECT_EQ(rig.rowText(25, 1, 80), " <F1>Chat <F2>DOS <F10>Twit  " + std::string(" B:") + " 2400" +
                                        std::string(26, ' ') + std::string(15, ' ') + "  ");
  for (int row : {24, 25}) {
    // The attribute is background 1 times 16 plus foreground 14. The bar is 78 columns wide, so
    // column 79 must still hold an untouched default cell.
    EXPECT_EQ(rig.rowAttribute(row, 1, 78), 0x1E) << row;
    EXPECT_EQ(rig.world.screen.cell(0, row, 79), platform::Cell{}) << row;
  }
}

// A name of 35 and a location of 25 fill their columns exactly: 1 + 35 + 2 + 25 = 63. Nothing is
// lost, and the legend follows without a blank at column 64.
TEST(LocalScreen, LongNameAndLocationAreCutBeforeTheLegend) {
  bbsfiles::ExitInfoRecord caller;
  caller.setUserName(std::string(35, 'N'));
  caller.setLocation(std::string(25, 'L'));
  const std::string line = term::statusLine1(caller);
  EXPECT_EQ(line, " " + std::string(35, 'N') + "  " + std::string(25, 'L') + "Upd: S T F P L ");
}

// The marks are 15 characters, as long as "Upd: S T F P L ", so an offset in one is the same
// offset in the other: S is 5, T is 7, F is 9, P is 11 and L is 13.
TEST(LocalScreen, UpdateMarksStandUnderTheLegend) {
  const struct {
    const char* name;
    std::function<void(config::DoorConfig&)> configure;
    std::string marks;
  } cases[] = {
      {"SECLEVEL and EDITPHONE 2",
       [](config::DoorConfig& c) {
         // These two settings together also bring a mark at offset 1, under the "p" of "Upd",
         // which none of the other cases has. Under P stands the digit itself instead of the
         // square.
         c.secLevelConfigured = true;
         c.editPhone = "2";
       },
       std::string{' ', kMark, ' ', ' ', ' ', kMark, ' ', ' ', ' ', ' ', ' ', '2', ' ', ' ', ' '}},
      {"TIMELIMIT", [](config::DoorConfig& c) { c.timeLimitConfigured = true; },
       std::string(7, ' ') + kMark + std::string(7, ' ')},
      {"a flag pattern", [](config::DoorConfig& c) { c.flagPatternsConfigured = true; },
       std::string(9, ' ') + kMark + std::string(5, ' ')},
      {"EDITPHONE 3 is no edit", [](config::DoorConfig& c) { c.editPhone = "3"; },
       std::string(15, ' ')},
      {"LDCALL", [](config::DoorConfig& c) { c.longDistanceMode = "LDCALL"; },
       std::string(13, ' ') + kMark + ' '},
      {"LDCALL and LDSTART",
       [](config::DoorConfig& c) {
         c.longDistanceMode = "LDCALL";
         // With the window configured as well, an "s" replaces the square under L.
         c.ldWindowConfigured = true;
       },
       std::string(13, ' ') + "s "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config::DoorConfig config;
    c.configure(config);
    EXPECT_EQ(term::updateMarks(config), c.marks);
  }
}

// The all-zero case makes sure that colour 0 is taken as given and not replaced by a default. In
// the other, 14 on 1 gives 0x1E and 15 on 4 gives 0x4F.
TEST(LocalScreen, BannerUsesTheTextAndWindowColours) {
  const struct {
    std::int16_t fg, bg, windowFg, windowBg;
    int textAttribute, windowAttribute;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {14, 1, 15, 4, 0x1E, 0x4F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textAttribute);
    ScreenRig rig;
    rig.config.foreground = c.fg;
    rig.config.background = c.bg;
    rig.config.windowForeground = c.windowFg;
    rig.config.windowBackground = c.windowBg;
    rig.screen.showBanner();
    rig.screen.showStatusBar();
    const std::string line1 = " Tessaly; 1.25R ";
    const std::string line2 = " RemoteAccess Version ";
    EXPECT_EQ(rig.rowText(2, 2, 16), line1);
    EXPECT_EQ(rig.rowText(3, 2, 22), line2);
    EXPECT_EQ(rig.rowAttribute(2, 2, 16), c.textAttribute);
    EXPECT_EQ(rig.rowAttribute(3, 2, 22), c.textAttribute);
    EXPECT_EQ(rig.rowAttribute(1, 1, 79), c.windowAttribute);
    // The first text line ends at column 17, so from 18 to the right border at 79 the row must
    // still have the window's colours.
    EXPECT_EQ(rig.rowAttribute(2, 18, 62), c.windowAttribute);
    EXPECT_EQ(rig.rowAttribute(24, 1, 78), c.textAttribute);
    EXPECT_EQ(rig.rowAttribute(25, 1, 78), c.textAttribute);
    // The print region is what remains between the banner window on rows 1 to 4 and the status bar
    // on rows 24 and 25, and the cursor waits at its first cell.
    EXPECT_EQ(rig.world.screen.regionTop(), 5);
    EXPECT_EQ(rig.world.screen.regionBottom(), 23);
    EXPECT_EQ(rig.world.screen.cursor(), (platform::CursorPos{5, 1}));
    // Drawing the screen also leaves the log's header line in the log state, stamped from the
    // rig's clock. It has no semicolon after the name, unlike the banner.
    EXPECT_EQ(rig.log.state().logHeaderLine, "%%% Tessaly 1.25R  Log File % 12-20 % 12:00 %%%");
  }
}

// Style 0x102 must draw the same frame as 2, so just the low byte picks the style. Style 7 has
// double horizontals with single verticals, the reverse of style 3.
TEST(DrawWindow, EachFrameStyleOnTheBannerRows) {
  const struct {
    int frame;
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  } cases[] = {
      {0, ' ', ' ', ' ', ' ', ' ', ' '}, {1, 218, 191, 192, 217, 196, 179},
      {2, 201, 187, 200, 188, 205, 186}, {3, 214, 183, 211, 189, 196, 186},
      {7, 213, 184, 212, 190, 205, 179}, {0x102, 201, 187, 200, 188, 205, 186},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    platform::TextScreen screen;
    platform::TextScreen expected = screen;
    const std::uint8_t attribute = platform::makeTextAttribute(15, 4);
    auto expectRow = [&](int row, std::uint8_t first, std::uint8_t fill, std::uint8_t last) {
      expected.setCell(0, row, 1, {first, attribute});
      for (int col = 2; col <= 78; ++col) expected.setCell(0, row, col, {fill, attribute});
      expected.setCell(0, row, 79, {last, attribute});
    };
    expectRow(1, c.topLeft, c.horizontal, c.topRight);
    expectRow(2, c.vertical, ' ', c.vertical);
    expectRow(3, c.vertical, ' ', c.vertical);
    expectRow(4, c.bottomLeft, c.horizontal, c.bottomRight);
    // The rectangle is the interior as left, top, right, bottom. The frame lies one cell outside
    // it, here on columns 1 and 79 and rows 1 and 4. Comparing whole screens also proves that
    // nothing else was touched.
    term::drawWindow(screen, {2, 2, 78, 3}, "", {c.frame, 0, 15, 4}, 0);
    EXPECT_EQ(screen, expected);
  }
}

// The top border of a box with an interior ten columns wide, from its
// corner on.
TEST(DrawWindow, TitleGoesIntoTheTopBorderWhenItFits) {
  // The brackets take two columns and one more must stay free, so ten columns hold a title of at
  // most seven characters. Eight would fill the border exactly, yet the title is left out whole,
  // not cut.
  const struct {
    const char* title;
    std::string border;
  } cases[] = {
      {"Hi", "*[Hi]------*"},
      {"1234567", "*[1234567]-*"},
      {"12345678", "*----------*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    platform::TextScreen screen;
    term::drawWindow(screen, {10, 5, 19, 6}, c.title, {1, 0, 7, 0}, 0);
    std::string border;
    for (int col = 9; col <= 20; ++col) {
      const std::uint8_t ch = screen.cell(0, 4, col).ch;
      // Corners and lines become plain characters so that a failure prints readably.
      border += ch == 218 || ch == 191 ? '*' : ch == 196 ? '-' : static_cast<char>(ch);
    }
    EXPECT_EQ(border, c.border);
  }
}

TEST(DrawWindow, ShadowFallsLeftOfAndBelowTheBox) {
  platform::TextScreen screen;
  // A filled background makes the blank shadow cells visible and shows up any stray write.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) screen.setCell(0, row, col, {'.', 0x70});
  }
  platform::TextScreen expected = screen;
  // The same box without the shadow flag supplies everything but the shadow, which is then added
  // by hand.
  term::drawWindow(expected, {10, 5, 19, 6}, "", {1, 0, 30, 1}, 0);
  const platform::Cell shadow{' ', 30 & 15};
  // The frame covers columns 9 to 20 and rows 4 to 7. The shadow is that box moved two columns
  // left and one row down, less what the box hides: columns 7 and 8 beside it, and row 8 from 7 to
  // 18.
  for (int row = 5; row <= 7; ++row) {
    expected.setCell(0, row, 7, shadow);
    expected.setCell(0, row, 8, shadow);
  }
  for (int col = 7; col <= 18; ++col) expected.setCell(0, 8, col, shadow);

  term::drawWindow(screen, {10, 5, 19, 6}, "", {1, 2, 30, 1}, 0);
  EXPECT_EQ(screen, expected);
}

TEST(DrawWindow, ExplodingWindowGrowsFromItsCentre) {
  // Each step adds three columns on either side of column 30 and one row on either side of row 10,
  // and stops at the full size: half-widths 3, 6, 9 and then 10, half-heights 1 and then 2.
  EXPECT_EQ(term::explodingSizes({20, 8, 40, 12}), (std::vector<term::WindowRect>{
                                                       {27, 9, 33, 11},
                                                       {24, 8, 36, 12},
                                                       {21, 8, 39, 12},
                                                       {20, 8, 40, 12},
                                                   }));
  EXPECT_EQ(term::explodingSizes({2, 2, 78, 3}).back(), (term::WindowRect{2, 2, 78, 3}));
  // Flag 1 is the explosion and 2 the shadow. Taking 1 away draws the same window at once, so
  // equal screens mean the smaller steps leave no trace, with or without a shadow.
  for (int flags : {1, 3}) {
    SCOPED_TRACE(flags);
    platform::TextScreen exploded, direct;
    term::drawWindow(exploded, {20, 8, 40, 12}, "Hi", {2, flags, 14, 1}, 0);
    term::drawWindow(direct, {20, 8, 40, 12}, "Hi", {2, flags - 1, 14, 1}, 0);
    EXPECT_EQ(exploded, direct);
  }
}

TEST(WriteDirect, CellsFollowTheAdapterAndPage) {
  const struct {
    const char* name;
    std::string text;
    int row, col, page;
    bool monochrome;
    std::vector<std::tuple<int, int, int, char>> cells;  // page, row, col, character
  } cases[] = {
      {"runs on into the next row",
       "ABCD",
       3,
       79,
       0,
       false,
       {{0, 3, 79, 'A'}, {0, 3, 80, 'B'}, {0, 4, 1, 'C'}, {0, 4, 2, 'D'}}},
      {"page 1 of a colour adapter", "P", 2, 3, 1, false, {{1, 2, 3, 'P'}}},
      {"monochrome ignores the page", "M", 2, 3, 1, true, {{0, 2, 3, 'M'}}},
      {"an empty text writes nothing", "", 2, 3, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TextScreen screen;
    screen.setMonochrome(c.monochrome);
    // The copy is taken after the adapter is set, so both screens address memory alike.
    platform::TextScreen expected = screen;
    for (const auto& [page, row, col, ch] : c.cells) {
      expected.setCell(page, row, col, {static_cast<std::uint8_t>(ch), 0x2A});
    }
    term::writeDirect(screen, c.text, c.row, c.col, 0x2A, c.page);
    EXPECT_EQ(screen, expected);
  }
}

TEST(WriteDirect, WhatFallsPastScreenMemoryIsDropped) {
  platform::TextScreen screen;
  const platform::TextScreen before = screen;
  std::string text;
  for (int i = 0; i < 60; ++i) text += static_cast<char>('0' + i);
  // Page 1 has 4 cells left from column 77 of row 25, then 48 that lie behind its 2000 visible
  // ones. Characters 0 to 51 therefore fit, the last in the page's final cell, and the remaining
  // eight must not come round to page 0.
  term::writeDirect(screen, text, 25, 77, 0x2A, 1);
  std::string lastCells;
  for (int col = 77; col <= 80; ++col) lastCells += static_cast<char>(screen.cell(1, 25, col).ch);
  EXPECT_EQ(lastCells, "0123");
  EXPECT_EQ(screen.peek(2 * platform::TextScreen::kPageBytes - 2), text[51]);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(screen.cell(0, row, col), before.cell(0, row, col)) << row << "," << col;
    }
  }
}

TEST(LocalScreen, OtherModePrintsBannerAndStatusAsLines) {
  TermRig rig;
  rig.caller.setUserName("Maximilian");
  rig.caller.setLocation("Philadelphia");
  term::LocalScreen screen{rig.world.platform(), rig.config, rig.caller, rig.io, rig.log};
  const std::string crlf = "\r\n";
  const std::string dashes(80, '-');
  const std::string banner = " Tessaly; 1.25R  " + crlf + " RemoteAccess Version  " + crlf;
  // No line ending follows the first rule, since 80 dashes already fill the row. The closing rule
  // does get one.
  const std::string status = dashes + term::statusLine1(rig.caller) + crlf +
                             term::statusLine2(rig.caller, std::string(15, ' ')) + crlf + dashes +
                             crlf;
  const std::size_t from = rig.mark();
  screen.showBanner();
  screen.showStatusBar();
  EXPECT_EQ(rig.shownLocally(from), banner + status);

  // Without direct writes there is no picture to put back, so restoring prints both parts again,
  // and the print region stays the whole screen.
  const std::size_t again = rig.mark();
  screen.restoreScreen();
  EXPECT_EQ(rig.shownLocally(again), banner + status);
  EXPECT_EQ(rig.world.screen.regionTop(), 1);
  EXPECT_EQ(rig.world.screen.regionBottom(), 25);
}

TEST(LocalScreen, RestoreScreenBringsBackPageZeroAndTheCursor) {
  ScreenRig rig;
  rig.screen.showBanner();
  rig.screen.showStatusBar();
  rig.io.printLocal("before the chat");
  rig.world.screen.setCursor(12, 7);
  // The position has to be saved before the chat moves the cursor, because restoreScreen returns
  // to the saved one.
  rig.screen.saveCursor();
  const platform::TextScreen before = rig.world.screen;

  // The chat runs on page 1, which is why page 0 can come back cell for cell.
  rig.world.screen.selectPage(1);
  rig.world.screen.clearPage(1);
  rig.io.printLocal("chat on page one\r\n");
  rig.world.screen.setCursor(3, 3);
  rig.world.screen.setCursorVisible(false);
  // Time must pass here, or an inputStartTime set before the chat would look the same as one that
  // restoreScreen renewed.
  rig.world.clock.advance(100);
  rig.screen.restoreScreen();

  platform::TextScreen& screen = rig.world.screen;
  EXPECT_EQ(screen.activePage(), 0);
  EXPECT_EQ(screen.visiblePage(), 0);
  EXPECT_EQ(screen.cursor(), (platform::CursorPos{12, 7}));
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.regionTop(), 5);
  EXPECT_EQ(screen.regionBottom(), 23);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(screen.cell(0, row, col), before.cell(0, row, col)) << row << "," << col;
    }
  }
  EXPECT_DOUBLE_EQ(rig.io.inputStartTime, rig.world.clock.seconds());
}

}  // namespace
