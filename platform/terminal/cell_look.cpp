#include "platform/terminal/cell_look.h"

#include <array>

namespace platform {
namespace {

// The curses colour of each PC colour (the PC counts blue first, curses red).
constexpr std::array<int, 8> kPcToCurses = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

CellLook lookOf(std::uint8_t attribute, int colours) {
  CellLook look;
  bool bright = attribute & 0x08;
  look.blink = attribute & 0x80;
  if (colours >= 8) {
    look.foreground = kPcToCurses[attribute & 0x07];
    look.background = kPcToCurses[(attribute >> 4) & 0x07];
  }
  bool brightColour = colours >= 16 && bright;
  if (brightColour) look.foreground += 8;
  look.bold = bright && !brightColour;
  return look;
}

int colourPairOf(int foreground, int background) {
  return (foreground ^ 7) * 8 + background;
}

}  // namespace platform
