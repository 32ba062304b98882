// The sysop's real terminal under ncursesw: the visible page of a
// TextScreen drawn as 80 by 25 cells (code page 437 shown as Unicode, PC
// attributes as colours), the keys typed put into a Keyboard as BIOS key
// codes, and the terminal always given back as it was found.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal/key_decoder.h"
#include "platform/text_screen.h"
#include "platform/wait_set.h"

namespace platform {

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
  ~Terminal() override;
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
