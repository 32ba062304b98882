/*
 * Reads control strings from the current terminfo entry, cleaned of padding because they go out by
 * plain write. The lookups need an entry already loaded, by curses or by the temporary setupterm
 * in the usability check.
 */
#include "platform/terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // after curses.h; it defines a macro for every capability name
#include <unistd.h>

namespace platform {
namespace {

// A terminfo string without its padding marks ($<5>), which only tputs
// understands.
std::string withoutPadding(const char* value) {
  std::string text;
  for (const char* at = value; *at; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      while (*at && *at != '>') ++at;
      if (!*at) break;
      // The loop's own step passes the '>': "ab$<5>c" gives "abc".
      continue;
    }
    text += *at;
  }
  return text;
}

const char* terminfoString(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers -1 for a name that is no string capability and null for an absent one; both
  // become null here.
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

}  // namespace

std::string capability(const char* name) {
  const char* value = terminfoString(name);
  return value ? withoutPadding(value) : std::string();
}

std::string cursorTo(int row, int col) {
  const char* cup = terminfoString("cup");
  return cup ? withoutPadding(tiparm(cup, row, col)) : std::string();
}

std::string resetSequence() {
  return capability("sgr0") + capability("cnorm") + cursorTo(LINES - 1, 0) + capability("rmkx") +
         capability("rmcup");
}

bool terminalTypeUsable() {
  int error = 0;
  // With an error pointer given, setupterm returns its failure instead of ending the program.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool usable = !cursorTo(0, 0).empty();
  del_curterm(cur_term);
  return usable;
}

}  // namespace platform
