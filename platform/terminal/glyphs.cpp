/*
 * Tests whether the locale has a multibyte form for a character, and looks up a replacement for a
 * code page 437 byte. Neither function calls the other: the terminal's setup asks for a
 * replacement only where the test fails, once setlocale has chosen the encoding.
 */
#include "platform/terminal/glyphs.h"

#include <climits>
#include <cwchar>

namespace platform {

bool showable(char32_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<std::size_t>(-1);
}

// The letters are the keys of acs_map.
StandIn standInFor(std::uint8_t ch) {
  struct Alternate {
    const char* bytes;
    char acs;
  };
  static constexpr Alternate kAlternates[] = {
      {"\xC4\xCD", 'q'},
      {"\xB3\xBA", 'x'},
      {"\xDA\xC9\xD6\xD5", 'l'},
      {"\xBF\xBB\xB7\xB8", 'k'},
      {"\xC0\xC8\xD3\xD4", 'm'},
      {"\xD9\xBC\xBD\xBE", 'j'},
      {"\xC3\xCC\xC7\xC6", 't'},
      {"\xB4\xB9\xB6\xB5", 'u'},
      {"\xC2\xCB\xD2\xD1", 'w'},
      {"\xC1\xCA\xD0\xCF", 'v'},
      {"\xC5\xCE\xD7\xD8", 'n'},
      {"\xB0", 'h'},
      {"\xB1\xB2", 'a'},
      {"\xDB\xDC\xDD\xDE\xDF\xFE", '0'},
      {"\x11", ','},
      {"\x10", '+'},
      {"\x18\x1E", '-'},
      {"\x19\x1F", '.'},
      {"\xF8", 'f'},
      {"\xF1", 'g'},
      {"\xF3", 'y'},
      {"\xF2", 'z'},
      {"\xE3", '{'},
      {"\x9C", '}'},
      {"\x07\xF9\xFA", '~'},
      {"\x04", '`'},
  };
  for (const Alternate& alternate : kAlternates) {
    for (const char* at = alternate.bytes; *at; ++at) {
      // Plain char may be signed: without the cast "\xC4" would compare as -60 and never equal
      // 196. Byte 0 ends each string, so it matches no row.
      if (static_cast<std::uint8_t>(*at) == ch) return {alternate.acs, 0};
    }
  }
  return {0, ch == 0xFF ? ' ' : '?'};  // 255 is a blank
}

}  // namespace platform
