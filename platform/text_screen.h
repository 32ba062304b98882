// The PC's 80 by 25 colour text screen as plain data: two display pages of
// video memory (a code page 437 character and an attribute byte per cell),
// a cursor per page, the active and the visible page, a print region, and
// the teletype output of the BIOS. Nothing writes outside its memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct CursorPos {
  int row = 1;  // 1 to 25
  int col = 1;  // 1 to 80
  bool operator==(const CursorPos&) const = default;
};

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kPages = 2;
  static constexpr std::size_t kPageBytes = 4096;
  static constexpr std::uint8_t kNormalAttr = 0x07;

  TextScreen();

  // Video memory, as the door's direct writes address it.
  void poke(std::size_t offset, std::uint8_t value);
  std::uint8_t peek(std::size_t offset) const;
  Cell cell(int page, int row, int col) const;
  void setCell(int page, int row, int col, Cell cell);

  // What the BIOS data area tells about the adapter.
  bool monochrome() const { return monochrome_; }
  void setMonochrome(bool mono) { monochrome_ = mono; }
  int columnsPerRow() const { return kCols; }

  int activePage() const { return activePage_; }
  int visiblePage() const { return visiblePage_; }
  // Selects the page written and shown; lifts the print region.
  void selectPage(int page);

  CursorPos cursor() const { return cursor_[activePage_]; }
  CursorPos cursorOf(int page) const { return cursor_[page]; }
  void setCursor(int row, int col);
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

  // The rows in which teletype output is shown and scrolls.
  void setPrintRegion(int top, int bottom);
  int regionTop() const { return regionTop_; }
  int regionBottom() const { return regionBottom_; }

  // Teletype on the active page inside the print region: CR, LF, BS and
  // BEL act, every other byte is shown and the cursor advances.
  void teletype(std::uint8_t ch);
  // Blanks rows top to bottom of a page.
  void clearRows(int page, int top, int bottom);
  void clearPage(int page) { clearRows(page, 1, kRows); }

  bool operator==(const TextScreen&) const = default;

 private:
  std::size_t offsetOf(int page, int row, int col) const;
  void scrollRegionUp();

  std::array<std::uint8_t, kPages * kPageBytes> memory_{};
  std::array<CursorPos, kPages> cursor_{};
  bool monochrome_ = false;
  bool cursorVisible_ = true;
  int activePage_ = 0;
  int visiblePage_ = 0;
  int regionTop_ = 1;
  int regionBottom_ = kRows;
};

}  // namespace platform
