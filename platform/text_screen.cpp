/*
 * Keeps the screen as one byte array, two bytes a cell, and runs teletype output over it. Cell
 * access checks its coordinates, turns them into an offset and goes through poke and peek, which
 * check the offset again. Teletype, scrolling and clearing all build on cell access, and teletype
 * and scrolling work on the active page and its cursor.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace platform {
namespace {

bool onScreen(int page, int row, int col) {
  return page >= 0 && page < TextScreen::kPages && row >= 1 && row <= TextScreen::kRows &&
         col >= 1 && col <= TextScreen::kCols;
}

}  // namespace

TextScreen::TextScreen() {
  for (int page = 0; page < kPages; ++page) clearPage(page);
}

void TextScreen::poke(std::size_t offset, std::uint8_t value) {
  if (offset < memory_.size()) memory_[offset] = value;
}

std::uint8_t TextScreen::peek(std::size_t offset) const {
  return offset < memory_.size() ? memory_[offset] : 0;
}

std::size_t TextScreen::offsetOf(int page, int row, int col) const {
  // Page 1, row 2, column 3 is 4096 + (80 + 2) * 2 = 4260. Callers check the coordinates first, as
  // a row or column of 0 would land in a neighbouring cell or wrap around.
  return page * kPageBytes + static_cast<std::size_t>((row - 1) * kCols + (col - 1)) * 2;
}

// Off the screen there is nothing to read; a blank keeps a stray read
// from showing a cell of another page.
Cell TextScreen::cell(int page, int row, int col) const {
  if (!onScreen(page, row, col)) return {};
  std::size_t at = offsetOf(page, row, col);
  return {peek(at), peek(at + 1)};
}

void TextScreen::setCell(int page, int row, int col, Cell cell) {
  if (!onScreen(page, row, col)) return;
  std::size_t at = offsetOf(page, row, col);
  poke(at, cell.ch);
  poke(at + 1, cell.attr);
}

void TextScreen::selectPage(int page) {
  activePage_ = visiblePage_ = std::clamp(page, 0, kPages - 1);
  setPrintRegion(1, kRows);
}

void TextScreen::setCursor(int row, int col) {
  cursor_[activePage_] = {std::clamp(row, 1, kRows), std::clamp(col, 1, kCols)};
}

void TextScreen::setPrintRegion(int top, int bottom) {
  regionTop_ = std::clamp(top, 1, kRows);
  // Clamped against the top just stored, so the region has at least one row: 10 to 5 becomes 10 to
  // 10.
  regionBottom_ = std::clamp(bottom, regionTop_, kRows);
}

void TextScreen::scrollRegionUp() {
  // From the top down, so each row is copied before it is overwritten.
  for (int row = regionTop_; row < regionBottom_; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      setCell(activePage_, row, col, cell(activePage_, row + 1, col));
    }
  }
  clearRows(activePage_, regionBottom_, regionBottom_);
}

void TextScreen::teletype(std::uint8_t ch) {
  CursorPos& at = cursor_[activePage_];
  auto lineFeed = [&] {
    // A cursor below the region is pulled back to its last row, and the region scrolls; one above
    // it just moves down.
    if (at.row >= regionBottom_) {
      at.row = regionBottom_;
      scrollRegionUp();
    } else {
      ++at.row;
    }
  };
  switch (ch) {
    case 7:
      return;
    case 8:
      if (at.col > 1) --at.col;
      return;
    case 10:
      lineFeed();
      return;
    case 13:
      at.col = 1;
      return;
    default:
      break;
  }
  setCell(activePage_, at.row, at.col, {ch, cell(activePage_, at.row, at.col).attr});
  // Wraps as soon as column 80 is written, so the stored column never exceeds 80.
  if (++at.col > kCols) {
    at.col = 1;
    lineFeed();
  }
}

void TextScreen::clearRows(int page, int top, int bottom) {
  for (int row = std::max(top, 1); row <= std::min(bottom, kRows); ++row) {
    for (int col = 1; col <= kCols; ++col) setCell(page, row, col, {' ', kNormalAttr});
  }
}

}  // namespace platform
