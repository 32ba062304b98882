// How a PC attribute (a foreground and a background colour, bright and
// blinking bits) shows on a terminal, in curses colour numbers.
#pragma once

#include <cstdint>

namespace platform {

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

}  // namespace platform
