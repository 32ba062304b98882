/*
 * Draws the sysop's side of the door: boxes, banner, status bar and the scratch page that chat and
 * the shell borrow. In "DIRECT" mode text is composed as strings and poked into video memory by
 * writeDirect, leaving the cursor to the dialogue; otherwise banner and status bar go through
 * CallerIo::printLocal as ordinary lines. The banner comes before the status bar, since showing it
 * clears the whole page. An open call saves the cursor in "DIRECT" mode, and restoreScreen puts it
 * back or, in the other mode, redraws everything.
 */
#include "term/local_screen.h"

#include <algorithm>

#include "config/words.h"
#include "platform/console.h"
#include "term/screen_texts.h"
#include "util/characters.h"
#include "util/version.h"

namespace term {
namespace {

constexpr std::uint8_t kMark = 254;
constexpr std::size_t kLegendColumn = 63;  // the legends start on column 64

struct FrameStyle {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// Only the low byte selects, so 257 gives the style of 1, and values above 3 share the last one.
// Style 0 still writes its border cells, as blanks.
FrameStyle frameStyle(int frame) {
  switch (frame & 0xFF) {
    case 0:
      return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1:
      return {218, 191, 192, 217, 196, 179};
    case 2:
      return {201, 187, 200, 188, 205, 186};
    case 3:
      return {214, 183, 211, 189, 196, 186};
    default:
      return {213, 184, 212, 190, 205, 179};
  }
}

// Text cut or blank-filled to the legend column, then the legend.
std::string withLegend(std::string text, std::string_view legend) {
  // One resize does both jobs: 70 characters lose 7, 40 gain 23 blanks. With a 15-character legend
  // the line is 78 long, so it stays within an 80-column row.
  text.resize(kLegendColumn, ' ');
  return text + std::string(legend);
}

// A speed as the BASIC of the door printed numbers: a blank before it.
std::string speedText(std::uint16_t baudRate) {
  return " " + std::to_string(baudRate);
}

// The box is the interior, so the frame lies one cell outside it on each side, and a shadow needs
// two more columns on the left and one more row below.
void drawBox(platform::TextScreen& screen, const WindowRect& box, std::string_view title,
             const FrameStyle& style, const WindowLook& look, std::uint8_t attribute, int page) {
  const auto [left, top, right, bottom] = box;
  const int width = right - left + 1;
  std::string topLine = std::string(1, style.topLeft) + std::string(width, style.horizontal) +
                        std::string(1, style.topRight);
  // The brackets take two cells, and at least one frame character must remain. At width 10 a title
  // of 7 fits (9 < 10), while one of 8 is left out whole rather than cut.
  if (!title.empty() && static_cast<int>(title.size()) + 2 < width) {
    topLine.replace(1, title.size() + 2, "[" + std::string(title) + "]");
  }
  std::string middle =
      std::string(1, style.vertical) + std::string(width, ' ') + std::string(1, style.vertical);
  std::string bottomLine = std::string(1, style.bottomLeft) + std::string(width, style.horizontal) +
                           std::string(1, style.bottomRight);
  writeDirect(screen, topLine, top - 1, left - 1, attribute, page);
  for (int row = top; row <= bottom; ++row)
    writeDirect(screen, middle, row, left - 1, attribute, page);
  writeDirect(screen, bottomLine, bottom + 1, left - 1, attribute, page);
  if (look.flags > 1) {
    // Blanks carrying only a foreground colour have background 0, which makes the shadow dark. It
    // falls to the lower left, in columns left-3 and left-2.
    auto shadow = static_cast<std::uint8_t>(look.foreground & 15);
    for (int row = top; row <= bottom + 1; ++row)
      writeDirect(screen, "  ", row, left - 3, shadow, page);
    writeDirect(screen, std::string(width + 2, ' '), bottom + 2, left - 3, shadow, page);
  }
}

}  // namespace

std::string bannerLine1() {
  return " Tessaly; " + std::string(util::kVersionText);
}

std::string updateMarks(const config::DoorConfig& config) {
  std::string marks(15, ' ');
  // Positions count from 1, matching the legend one row above: S is its character 6, T 8, F 10, P
  // 12 and L 14.
  auto mark = [&marks](int position, char ch) { marks[position - 1] = ch; };
  if (config.secLevelConfigured) {
    mark(2, static_cast<char>(kMark));
    mark(6, static_cast<char>(kMark));
  }
  if (config.timeLimitConfigured) mark(8, static_cast<char>(kMark));
  if (config.flagPatternsConfigured) mark(10, static_cast<char>(kMark));
  if (config.editPhone == config::words::kEdit || config.editPhone == config::words::kEditAndStore)
    mark(12, config.editPhone[0]);
  if (config.longDistanceMode == config::words::kLdCall) mark(14, static_cast<char>(kMark));
  // Shares position 14 with the mark before it and must stay after it, so that the 's' wins when
  // both settings are present.
  if (config.ldWindowConfigured) mark(14, 's');
  return marks;
}

std::string statusLine1(const bbsfiles::ExitInfoRecord& caller) {
  return withLegend(" " + caller.userName() + "  " + caller.location() + "   ", kUpdateLegend);
}

std::string statusLine2(const bbsfiles::ExitInfoRecord& caller, std::string_view marks) {
  return withLegend(std::string(kHotKeyLegend) + " B:" + speedText(caller.baudRate()) + "  ",
                    marks);
}

void writeDirect(platform::TextScreen& screen, std::string_view text, int row, int col,
                 std::uint8_t attribute, int page) {
  if (text.empty()) return;
  // Each cell is two bytes, character then attribute, and row and column count from 1. Row 24,
  // column 1 of an 80-column screen is (23 * 80 + 0) * 2 = 3680.
  long offset = (static_cast<long>(row - 1) * screen.columnsPerRow() + (col - 1)) * 2;
  // A monochrome screen ignores the page number, so the text lands at the same offset for any
  // page.
  if (!screen.monochrome()) offset += static_cast<long>(page) * platform::TextScreen::kPageBytes;
  for (char ch : text) {
    // Cells before the start of memory are skipped but still counted, so the rest of the text
    // keeps its place.
    if (offset >= 0) {
      screen.poke(static_cast<std::size_t>(offset), static_cast<std::uint8_t>(ch));
      screen.poke(static_cast<std::size_t>(offset) + 1, attribute);
    }
    offset += 2;
  }
}

// Starts from the middle and moves the sides by 3 and top and bottom by 1, clamped to the full
// size. {10, 5, 30, 11} starts at {20, 8, 20, 8} and yields {17, 7, 23, 9}, {14, 6, 26, 10}, {11,
// 5, 29, 11} and the full size. The clamps make the loop end, and the last entry is the full
// window.
std::vector<WindowRect> explodingSizes(const WindowRect& full) {
  const int halfWidth = (full.right - full.left) / 2, halfHeight = (full.bottom - full.top) / 2;
  WindowRect size{full.left + halfWidth, full.top + halfHeight, full.right - halfWidth,
                  full.bottom - halfHeight};
  std::vector<WindowRect> sizes;
  do {
    size.left = std::max(size.left - 3, full.left);
    size.right = std::min(size.right + 3, full.right);
    size.top = std::max(size.top - 1, full.top);
    size.bottom = std::min(size.bottom + 1, full.bottom);
    sizes.push_back(size);
  } while (size != full);
  return sizes;
}

void drawWindow(platform::TextScreen& screen, const WindowRect& interior, std::string_view title,
                const WindowLook& look, int page) {
  const FrameStyle style = frameStyle(look.frame);
  const std::uint8_t attribute = platform::makeTextAttribute(look.foreground, look.background);
  const std::vector<WindowRect> sizes =
      look.flags & 1 ? explodingSizes(interior) : std::vector<WindowRect>{interior};
  // Sizes only grow, so each box covers the frame and shadow of the one before and nothing has to
  // be cleared between them.
  for (const WindowRect& size : sizes) drawBox(screen, size, title, style, look, attribute, page);
}

LocalScreen::LocalScreen(platform::Platform& platform, const config::DoorConfig& config,
                         const bbsfiles::ExitInfoRecord& caller, CallerIo& io,
                         logging::ActivityLog& log)
    : platform_(platform), config_(config), caller_(caller), io_(io), log_(log) {}

std::uint8_t LocalScreen::textAttribute() const {
  return platform::makeTextAttribute(config_.foreground, config_.background);
}

void LocalScreen::clearScreen() {
  platform_.screen.clearPage(platform_.screen.activePage());
  platform_.screen.setCursor(1, 1);
}

void LocalScreen::homeCursor() {
  platform_.screen.setCursor(1, 1);
  platform_.screen.setCursorVisible(true);
}

void LocalScreen::teletype(std::string_view text) {
  for (char ch : text) platform_.screen.teletype(static_cast<std::uint8_t>(ch));
}

void LocalScreen::showBanner() {
  clearScreen();
  const std::string line1 = bannerLine1();
  const std::string line2(kRaVersionText);
  // Set on each showing, so a redraw by restoreScreen in the other mode renews the log's header
  // line with the current time too.
  log_.setLogHeaderLine(logging::composeLogHeaderLine(util::kVersionText, platform_.clock.now()));
  if (config_.direct()) {
    // Interior rows 2 and 3 put the frame on rows 1 and 4, directly above the print region. Flags
    // 0 means one drawing without a shadow.
    drawWindow(platform_.screen, {2, 2, 78, 3}, "",
               {config_.windowFrame, 0, config_.windowForeground, config_.windowBackground}, 0);
    writeDirect(platform_.screen, line1, 2, 2, textAttribute(), 0);
    writeDirect(platform_.screen, line2, 3, 2, textAttribute(), 0);
  } else {
    io_.printLocal(line1 + " " + util::kCRLF);
    io_.printLocal(line2 + " " + util::kCRLF);
  }
  setPrintRegion();
}

void LocalScreen::showStatusBar() {
  const std::string marks = updateMarks(config_);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // Marks accumulate for the life of this object: a setting that is no longer present leaves its
    // earlier mark standing, while a new character replaces the old one.
    if (marks[i] != ' ') marks_[i] = marks[i];
  }
  const std::string line1 = statusLine1(caller_);
  const std::string line2 = statusLine2(caller_, marks_);
  if (config_.direct()) {
    writeDirect(platform_.screen, line1, 24, 1, textAttribute(), 0);
    writeDirect(platform_.screen, line2, 25, 1, textAttribute(), 0);
    return;
  }
  const std::string dashes(80, '-');
  io_.printLocal(dashes);
  io_.printLocal(line1 + util::kCRLF);
  io_.printLocal(line2 + util::kCRLF);
  io_.printLocal(dashes + util::kCRLF);
}

void LocalScreen::setPrintRegion() {
  if (!config_.direct()) return;
  platform_.screen.setPrintRegion(kRegionTop, kRegionBottom);
  platform_.screen.setCursor(kRegionTop, 1);
}

void LocalScreen::saveCursor() {
  if (config_.direct()) saved_ = platform_.screen.cursorOf(0);
}

void LocalScreen::openScratchPage() {
  // The position read is page 0's, and it is kept only in "DIRECT" mode, the one mode in which
  // restoreScreen uses it.
  saveCursor();
  platform_.screen.selectPage(1);
  platform_.screen.clearPage(1);
  platform_.screen.setCursor(1, 1);
}

void LocalScreen::openChatPage() {
  openScratchPage();
  platform_.screen.setCursorVisible(true);
}

void LocalScreen::openShellPage(std::string_view notice) {
  openScratchPage();
  teletype(notice);
}

void LocalScreen::restoreScreen() {
  platform_.screen.selectPage(0);
  // Moves the cursor to the region's top left, so the saved position has to be set after it.
  setPrintRegion();
  if (config_.direct()) {
    platform_.screen.setCursor(saved_.row, saved_.col);
    platform_.screen.setCursorVisible(true);
  } else {
    clearScreen();
    platform_.screen.setCursorVisible(true);
    showBanner();
    showStatusBar();
  }
  // Time spent away from the dialogue must not count as the caller's inactivity; nextKey works out
  // its deadline afresh from this start on each turn.
  io_.restartInputTimer();
}

void LocalScreen::clearTextRegion() {
  if (!config_.direct()) return;
  platform_.screen.clearRows(0, kRegionTop, kRegionBottom);
  platform_.screen.setCursor(kRegionTop, 1);
}

void LocalScreen::showPhone(const std::string& number) {
  // The speed text before this field ends by column 40 and the marks start at 64, which leaves 16
  // characters for the number after "Phone:".
  if (config_.direct())
    writeDirect(platform_.screen, "Phone:" + number, 25, 42, textAttribute(), 0);
}

}  // namespace term
