// The terminal's own control strings, for the bytes the door writes itself
// rather than through curses: the reset a signal handler sends, the cursor
// placed for a child program. Read from terminfo once curses has set up
// the terminal.
#pragma once

#include <string>

namespace platform {

// A capability's string without its padding marks; empty where the
// terminal has none.
std::string capability(const char* name);
// The bytes that put the cursor at a 0-based place, if the terminal can.
std::string cursorTo(int row, int col);
// What endwin would send: plain attributes, a visible cursor at the bottom
// left, keypad and alternate screen off.
std::string resetSequence();
// Whether the terminal type has a terminfo entry that can place a cell.
// Asked before newterm, because a newterm that fails for a type without an
// entry loses the memory it set up; setupterm gives everything back.
bool terminalTypeUsable();

}  // namespace platform
