// A small program for the pseudo-terminal test of the real platform: shows
// a framed page with a few code page 437 marks, writes every key it gets
// into the page (hot keys by name, other keys as hex codes), runs the
// command interpreter on F2 the way the DOS shell does, hides or shows the
// cursor on "c", and ends on "q".
// Without a terminal it reports whether a shell could be started.
#include <cstdio>
#include <string>

#include "platform/real_platform.h"

namespace {

using platform::TextScreen;

constexpr std::uint8_t kFrameAttr = 0x1F;  // bright white on blue
constexpr int kLogTop = 10;
constexpr int kLogBottom = 20;

void put(TextScreen& screen, int row, int col, std::uint8_t ch, std::uint8_t attr = kFrameAttr) {
  screen.setCell(0, row, col, {ch, attr});
}

void print(TextScreen& screen, const std::string& text) {
  for (char ch : text) screen.teletype(static_cast<std::uint8_t>(ch));
}

void drawPage(TextScreen& screen) {
  for (int col = 2; col < 79; ++col) {
    put(screen, 1, col, 196);
    put(screen, 4, col, 196);
  }
  for (int row = 2; row <= 3; ++row) {
    put(screen, row, 1, 179);
    put(screen, row, 79, 179);
  }
  put(screen, 1, 1, 218);
  put(screen, 1, 79, 191);
  put(screen, 4, 1, 192);
  put(screen, 4, 79, 217);
  put(screen, 2, 3, 254, 0x0E);  // bright yellow
  put(screen, 3, 3, 17, 0x8C);   // blinking bright red
  put(screen, 3, 4, 190, 0x8C);
  screen.setCursor(6, 1);
  print(screen, "READY");
  screen.setPrintRegion(kLogTop, kLogBottom);
  screen.setCursor(kLogTop, 1);
}

void runShell(platform::Platform& p, const std::string& name) {
  p.screen.selectPage(1);
  p.screen.clearPage(1);
  p.screen.setCursor(1, 1);
  print(p.screen, "\r\nType  EXIT\x11\xbe  to return\r\n\r\n");
  bool ran = p.shell.runInterpreter(name);
  p.screen.selectPage(0);
  p.screen.setPrintRegion(kLogTop, kLogBottom);
  print(p.screen, ran ? "<F2:1> " : "<F2:0> ");
}

std::string hex(std::uint16_t key) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X ", key);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shellName = argc > 1 ? argv[1] : "/BIN/SH";
  const platform::StderrSink stderrSink("terminal_demo");
  platform::RealPlatform real(stderrSink);
  platform::Platform& p = real.platform();
  if (!real.hasTerminal()) {
    for (int pass = 0; pass < 3; ++pass) p.idler.idleUntil(p.clock.ticks() + 1);
    std::printf("headless shell=%d\n", p.shell.runInterpreter(shellName) ? 1 : 0);
    return 0;
  }
  drawPage(p.screen);
  for (;;) {
    p.idler.idle();
    while (std::optional<platform::HotKey> hot = p.keyboard.takeHotKey()) {
      if (*hot == platform::HotKey::F2)
        runShell(p, shellName);
      else
        print(p.screen, *hot == platform::HotKey::F1 ? "<F1> " : "<F10> ");
    }
    while (p.keyboard.keyWaiting()) {
      std::uint16_t key = p.keyboard.takeKey();
      if (key == 'q') return 0;
      if (key == 'c') p.screen.setCursorVisible(!p.screen.cursorVisible());
      print(p.screen, hex(key));
    }
  }
}
