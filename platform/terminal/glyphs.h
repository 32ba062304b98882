// Stand-ins for the glyphs of code page 437 that the locale cannot encode
// (the C locale, say): the nearest line-drawing or symbol character of the
// terminal's own set, double lines as single ones, else a plain character.
#pragma once

#include <cstdint>

namespace platform {

// Whether the locale can encode a character.
bool showable(char32_t ch);

// What shows in a byte's place: a key of curses' acs_map (the terminal's
// line-drawing set), or, where there is none, a plain character.
struct StandIn {
  char acsKey = 0;
  char plain = '?';
};
StandIn standInFor(std::uint8_t ch);

}  // namespace platform
