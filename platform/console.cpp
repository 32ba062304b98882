/*
 * Each helper acts only on the device objects passed to it and keeps no state between calls.
 */
#include "platform/console.h"

#include "util/text.h"

namespace platform {

bool fileExists(const platform::DosFiles& files, std::string_view name) {
  return files.canRead(name);
}

void flushKeyboard(platform::Keyboard& keyboard) {
  while (keyboard.keyWaiting()) keyboard.takeKey();
}

void backspaceLocal(platform::TextScreen& screen, int& col, int& row) {
  platform::CursorPos at = screen.cursor();
  int r = at.row - 1;  // BIOS coordinates count from 0
  int c = at.col - 1;
  if (c > 0) {
    --c;
  } else if (r > 0) {
    --r;
    // With 80 columns, a cursor at row 5, column 1 has r 4 and c 0; it goes to r 3, c 79, reported
    // as row 4, column 80.
    c = screen.columnsPerRow() - 1;
  }
  screen.setCursor(r + 1, c + 1);
  screen.teletype(' ');
  col = c + 1;
  row = r + 1;
}

std::uint8_t makeTextAttribute(int foreground, int background) {
  // Foreground 30 on background 1 gives 16 + 14 = 30, and bit 4 of the foreground then adds 128,
  // for 158.
  int attribute = (background & 7) * 16 + (foreground & 15);
  if (foreground & 16) attribute += 128;
  return static_cast<std::uint8_t>(attribute);
}

std::uint16_t fossilCall(platform::FossilDriver& driver, std::uint16_t ax, std::uint16_t dx) {
  return driver.call(ax, dx);
}

char waitForKeyIn(platform::Keyboard& keyboard, platform::Idler& idler, std::string_view allowed) {
  for (;;) {
    if (!keyboard.keyWaiting()) {
      idler.idle();
      continue;
    }
    std::uint16_t key = keyboard.takeKey();
    auto ch = static_cast<char>(key & 0xFF);
    if (ch == 0) continue;  // a function or cursor key
    std::string typed(1, ch);
    util::upperCase(typed);
    // The key is upper case by now, so a lower-case letter in allowed never matches.
    if (allowed.empty() || allowed.find(typed[0]) != std::string_view::npos) return typed[0];
  }
}

}  // namespace platform
