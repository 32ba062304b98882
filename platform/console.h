// Local console routines: the file test, the keyboard flush and wait, the
// destructive backspace, text attributes, and the FOSSIL entry point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/fossil_driver.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/text_screen.h"

namespace platform {

// True when the named file can be opened for reading: false for a missing
// file, a bad path, a directory, an empty name or an unreadable file.
bool fileExists(const platform::DosFiles& files, std::string_view name);

// Discards every key waiting at the local keyboard.
void flushKeyboard(platform::Keyboard& keyboard);

// Blanks the cell before the cursor of the active page (moving back over
// the start of a row to the end of the row above, staying at the top left)
// and writes the blank with the teletype; col and row receive the 1-based
// place of the blanked cell.
void backspaceLocal(platform::TextScreen& screen, int& col, int& row);

// Background AND 7 in bits 4-6, foreground AND 15 in bits 0-3, blink when
// the foreground has bit 4 set.
std::uint8_t makeTextAttribute(int foreground, int background);

// One FOSSIL request: AX the function word, DX the port; returns AX.
std::uint16_t fossilCall(platform::FossilDriver& driver, std::uint16_t ax, std::uint16_t dx);

// Waits without echo for a local key in allowed (any key when empty);
// function and cursor keys are ignored, letters upper-cased. Idles while
// no key is waiting.
char waitForKeyIn(platform::Keyboard& keyboard, platform::Idler& idler, std::string_view allowed);

}  // namespace platform
