// Code page 437, the characters of the PC screen: the Unicode character
// each byte shows as, the byte a typed character stands for, and a page of
// the screen as UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text_screen.h"

namespace platform {

// The Unicode character code page 437 shows for a byte; byte 0 shows blank.
char32_t cp437ToUnicode(std::uint8_t ch);
// The code page 437 byte for a typed character: ASCII and the controls as
// themselves, the rest of the table by its glyph; none for anything else.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// The rows of a page up to its cursor as UTF-8 text, trailing blanks cut:
// what a child program should find above its cursor.
std::string pageAsText(const TextScreen& screen, int page);

}  // namespace platform
