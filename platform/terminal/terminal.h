// The sysop's real terminal under ncursesw: the visible page of a
// TextScreen drawn as 80 by 25 cells (code page 437 shown as Unicode, PC
// attributes as colours), the keys typed put into a Keyboard as BIOS key
// codes, and the terminal always given back as it was found. Also the pure
// pieces this rests on: the character table, the colour mapping and the key
// decoder.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "platform/wait_set.h"

namespace platform {

// The Unicode character code page 437 shows for a byte; byte 0 shows blank.
char32_t cp437ToUnicode(std::uint8_t ch);
// The code page 437 byte for a typed character: ASCII and the controls as
// themselves, the rest of the table by its glyph; none for anything else.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// How a PC attribute shows on a terminal with the given number of colours
// (16, 8, or 0 for none): curses colour numbers (-1 without colours), bold
// for a bright foreground where only eight colours exist, blink for bit 7.
struct CellLook {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const CellLook&) const = default;
};
CellLook lookOf(std::uint8_t attribute, int colours);

// The colour pair of a foreground (0 to 15) and background (0 to 7); pair 0
// is light grey on black, the PC's normal attribute.
int colourPairOf(int foreground, int background);

// Turns what a terminal sends for keys into BIOS key codes: Enter, Esc and
// Backspace (8 and 127) by their codes, F1, F2 and F10 from the escape
// sequences of xterm, rxvt, the Linux console, screen and tmux, any other
// complete escape sequence dropped, and an Esc that no sequence follows
// within kEscapeWait delivered as the Esc key.
class KeyDecoder {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kEscapeWait{25};

  // One typed character (a code page 437 byte); the keys it completes.
  std::vector<std::uint16_t> feed(std::uint8_t ch, Time now);
  // The keys of a sequence that waited in vain until now.
  std::vector<std::uint16_t> expire(Time now);
  // The keys of a pending sequence, at once.
  std::vector<std::uint16_t> flush();
  // When a pending sequence is given up; none while nothing is pending.
  std::optional<Time> expiresAt() const;

 private:
  std::vector<std::uint16_t> settle();
  std::vector<std::uint16_t> giveUp();

  std::string pending_;
  Time lastInput_{};
};

// The key a lone character stands for.
std::uint16_t keyOfChar(std::uint8_t ch);

// The rows of a page up to its cursor as UTF-8 text, trailing blanks cut:
// what a child program should find above its cursor.
std::string pageAsText(const TextScreen& screen, int page);

// One at a time: curses and signal dispositions belong to the process.
// While it lives, SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGABRT first give
// the terminal back and then end the program as they would have (one the
// program was started with ignored stays ignored); LC_CTYPE is taken from the
// environment, so curses writes in the terminal's encoding. The resize
// signal is blocked but while idling waits, which it then ends.
class Terminal : public WaitSource {
 public:
  // True when stdin and stdout are both terminals.
  static bool available();

  // Takes over the terminal; throws std::runtime_error when its type
  // cannot be used (unknown, or unable to place the cursor).
  Terminal(TextScreen& screen, Keyboard& keyboard);
  // Gives the terminal back; on a terminal with an alternate screen the
  // page's text up to the cursor is written on the normal screen, so what
  // the program showed last stays readable.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Draws the cells and the cursor that changed since the last frame.
  void draw();
  // Moves the keys waiting at the terminal into the keyboard; true when
  // any arrived.
  bool readKeys();
  // Idling: draws what changed, then waits for a key, a resize, or the
  // end of an escape sequence's time; takes the keys that came.
  void prepareWait(WaitSet& set) override;
  void afterWait(const WaitSet& set) override;

  // Hands the terminal in its normal mode to a child program, its cursor
  // below the page's text, and takes it back; keys typed meanwhile belong
  // to the child.
  void suspend();
  void resume();

 private:
  struct Session;

  void drawCell(int row, int col, Cell cell);
  void placeCursor();
  void press(std::uint16_t key);
  void deliver(const std::vector<std::uint16_t>& keys);
  void takeKeyCode(int code);

  TextScreen& screen_;
  Keyboard& keyboard_;
  TextScreen lastFrame_;
  bool redrawAll_ = true;
  int cursorShown_ = -1;  // the visibility last set, -1 before the first
  bool suspended_ = false;
  bool inputGone_ = false;  // the terminal hung up: no key will come
  bool keysArrived_ = false;
  KeyDecoder decoder_;
  std::unique_ptr<Session> session_;
};

}  // namespace platform
