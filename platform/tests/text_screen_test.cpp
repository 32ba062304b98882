// The text screen: teletype output with wrapping and scrolling inside the
// print region, the pages, and memory that nothing writes outside of.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// The characters of one row, trailing blanks dropped.
std::string rowText(const TextScreen& screen, int row, int page = 0) {
  std::string text;
  for (int col = 1; col <= TextScreen::kCols; ++col)
    text += static_cast<char>(screen.cell(page, row, col).ch);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the row reads as "".
  return text.erase(text.find_last_not_of(' ') + 1);
}

void type(TextScreen& screen, std::string_view text) {
  for (char ch : text) screen.teletype(static_cast<std::uint8_t>(ch));
}

TEST(TextScreen, TeletypeActsOnControlCharactersAndKeepsTheAttribute) {
  TextScreen screen;
  // Gives the cell where D will land a colour other than the default, so the check below can tell
  // a kept attribute from a reset one.
  screen.setCell(0, 2, 1, {'?', 0x1E});
  // The backspace only moves the cursor back to column 2, where C replaces B; BEL leaves no cell
  // behind.
  type(screen, "AB\bC\a\r\nD");
  EXPECT_EQ(rowText(screen, 1), "AC");
  EXPECT_EQ(screen.cell(0, 2, 1), (Cell{'D', 0x1E}));
  EXPECT_EQ(screen.cursor(), (CursorPos{2, 2}));
  type(screen, "\r\b");  // a backspace at column 1 stays there
  EXPECT_EQ(screen.cursor(), (CursorPos{2, 1}));
}

TEST(TextScreen, OutputWrapsAndScrollsOnlyThePrintRegion) {
  TextScreen screen;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    screen.setCursor(row, 1);
    type(screen, "row" + std::to_string(row));
  }
  screen.setPrintRegion(5, 23);
  screen.setCursor(23, 80);
  type(screen, "xy");  // x takes the last cell, y wraps onto a scrolled row 23
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    std::string expected = "row" + std::to_string(row);
    // Old row 5 is lost and rows 6 to 22 each move up one; rows 1 to 4, 24 and 25 lie outside the
    // region and stay.
    if (row >= 5 && row < 22) expected = "row" + std::to_string(row + 1);
    // The former row 23: 5 characters, 74 blanks, then x in column 80.
    if (row == 22) expected = "row23" + std::string(74, ' ') + "x";
    if (row == 23) expected = "y";
    EXPECT_EQ(rowText(screen, row), expected) << row;
  }
  EXPECT_EQ(screen.cursor(), (CursorPos{23, 2}));
}

TEST(TextScreen, PagesAreApart) {
  TextScreen screen;
  screen.setPrintRegion(5, 23);
  screen.setCursor(10, 7);
  screen.selectPage(1);
  EXPECT_EQ(screen.visiblePage(), 1);
  EXPECT_EQ(screen.regionTop(), 1);  // selecting a page lifts the region
  EXPECT_EQ(screen.regionBottom(), 25);
  type(screen, "chat");
  EXPECT_EQ(rowText(screen, 1, 1), "chat");
  EXPECT_EQ(rowText(screen, 1, 0), "");
  screen.selectPage(0);
  // Page 0 kept its own cursor while page 1 was written.
  EXPECT_EQ(screen.cursor(), (CursorPos{10, 7}));
}

TEST(TextScreen, NothingReadsOrWritesOutsideTheScreen) {
  TextScreen screen;
  const TextScreen blank = screen;
  // Several of these would still hit real memory if only the offset were checked: column 81 of row
  // 1 is byte 160, the start of row 2, and page 1 row 0 is byte 3936, inside page 0.
  const int outside[][3] = {{0, 0, 1}, {0, 26, 1}, {0, 1, 0}, {0, 1, 81},
                            {2, 1, 1}, {-1, 1, 1}, {1, 0, 1}};
  for (const auto& at : outside) screen.setCell(at[0], at[1], at[2], {'!', 0x4F});
  screen.poke(TextScreen::kPages * TextScreen::kPageBytes, '!');
  EXPECT_EQ(screen, blank);

  // With no blank cell left, a read that strayed into memory would show '#' instead of the blank
  // expected.
  for (int page = 0; page < TextScreen::kPages; ++page) {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int col = 1; col <= TextScreen::kCols; ++col)
        screen.setCell(page, row, col, {'#', 0x4F});
    }
  }
  for (const auto& at : outside) EXPECT_EQ(screen.cell(at[0], at[1], at[2]), Cell{}) << at[1];
  EXPECT_EQ(screen.peek(TextScreen::kPages * TextScreen::kPageBytes), 0);
}

TEST(TextScreen, DirectWritesLandInTheCellsOfTheirPage) {
  TextScreen screen;
  // Row 25, column 42 is byte (1920 + 41) * 2 = 3922; the attribute follows at 3923.
  screen.poke(((25 - 1) * 80 + (42 - 1)) * 2, 'P');
  screen.poke(((25 - 1) * 80 + (42 - 1)) * 2 + 1, 0x1E);
  screen.poke(TextScreen::kPageBytes, 'Q');
  EXPECT_EQ(screen.cell(0, 25, 42), (Cell{'P', 0x1E}));
  EXPECT_EQ(screen.cell(1, 1, 1).ch, 'Q');
}

}  // namespace
}  // namespace platform
