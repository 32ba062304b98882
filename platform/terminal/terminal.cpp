#include "platform/terminal/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <term.h>  // after curses.h; it defines a macro for every capability name
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

namespace platform {
namespace {

// Code page 437 as the PC screen shows it, control range included.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The curses colour of each PC colour (the PC counts blue first, curses red).
constexpr std::array<int, 8> kPcToCurses = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kEsc = 27;

// ---- key decoding ----

enum class Shape { incomplete, complete, broken };

// Where an escape sequence stands: CSI (ESC [) and SS3 (ESC O) run through
// parameter bytes to a final byte; the Linux console's ESC [ [ takes one
// more letter. Anything else after ESC is not a sequence.
Shape shapeOf(const std::string& seq) {
  constexpr std::size_t kLongest = 16;
  if (seq.size() == 1) return Shape::incomplete;
  if (seq[1] != '[' && seq[1] != 'O') return Shape::broken;
  if (seq.size() > kLongest) return Shape::broken;
  bool linuxConsole = seq.size() >= 3 && seq[1] == '[' && seq[2] == '[';
  std::size_t bodyStart = linuxConsole ? 3 : 2;
  if (seq.size() == bodyStart) return Shape::incomplete;
  auto last = static_cast<unsigned char>(seq.back());
  bool final = last >= 0x40 && last <= 0x7E;
  if (linuxConsole) return final ? Shape::complete : Shape::broken;
  if (final) return Shape::complete;
  return last >= 0x20 && last <= 0x3F ? Shape::incomplete : Shape::broken;
}

// The keys worth delivering among the complete sequences; the rest (cursor
// keys, other function keys) are dropped.
std::optional<std::uint16_t> namedKey(const std::string& seq) {
  struct Named {
    const char* seq;
    std::uint16_t key;
  };
  static constexpr Named kNamed[] = {
      {"\033OP", keys::kF1},     // xterm, screen, tmux
      {"\033OQ", keys::kF2},     //
      {"\033[11~", keys::kF1},   // rxvt, vt220, PuTTY
      {"\033[12~", keys::kF2},   //
      {"\033[21~", keys::kF10},  // all of them
      {"\033[[A", keys::kF1},    // Linux console
      {"\033[[B", keys::kF2},    //
      {"\033OM", keys::kEnter},  // keypad Enter in application mode
  };
  for (const Named& named : kNamed) {
    if (seq == named.seq) return named.key;
  }
  return std::nullopt;
}

void append(std::vector<std::uint16_t>& keys, const std::vector<std::uint16_t>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

// ---- restoring the terminal from a signal handler ----

// What a signal handler needs to give the terminal back; plain data, so
// the handler touches nothing that is not async-signal-safe.
struct SignalRestore {
  termios settings{};
  std::array<char, 512> reset{};
  volatile std::size_t resetLength = 0;
  volatile std::sig_atomic_t handedOver = 0;  // a child has the terminal
};

// SIGABRT too: a crash through std::terminate leaves no destructor to do it.
constexpr std::array<int, 5> kRestoringSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};

// A signal handler reaches only static storage: the one live terminal
// leaves its restore data here.
std::atomic<const SignalRestore*> liveRestore{nullptr};

extern "C" void restoreAndReraise(int sig) {
  const SignalRestore* restore = liveRestore.load();
  if (restore && !restore->handedOver) {
    [[maybe_unused]] ssize_t written =
        write(STDOUT_FILENO, restore->reset.data(), restore->resetLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &restore->settings);
  }
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// A terminfo string without its padding marks ($<5>), which only tputs
// understands.
std::string withoutPadding(const char* value) {
  std::string text;
  for (const char* at = value; *at; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      while (*at && *at != '>') ++at;
      if (!*at) break;
      continue;
    }
    text += *at;
  }
  return text;
}

const char* terminfoString(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::string capability(const char* name) {
  const char* value = terminfoString(name);
  return value ? withoutPadding(value) : std::string();
}

// The bytes that put the cursor at a 0-based place, if the terminal can.
std::string cursorTo(int row, int col) {
  const char* cup = terminfoString("cup");
  return cup ? withoutPadding(tiparm(cup, row, col)) : std::string();
}

// What endwin would send: plain attributes, a visible cursor at the bottom
// left, keypad and alternate screen off.
std::string resetSequence() {
  return capability("sgr0") + capability("cnorm") + cursorTo(LINES - 1, 0) + capability("rmkx") +
         capability("rmcup");
}

void writeOut(const std::string& bytes) {
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
}

void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// How many colours the pairs can be made for: 16 where bright colours
// exist, 8 where bold stands in for them, 0 without colours.
int usableColours() {
  if (!has_colors() || start_color() == ERR) return 0;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) return 16;
  if (COLORS >= 8 && COLOR_PAIRS >= 64) return 8;
  return 0;
}

// Where the locale cannot encode a glyph (the C locale, say), the nearest
// line-drawing or symbol character of the terminal's own set stands in;
// double lines become single ones. The letters are the keys of acs_map.
chtype alternateFor(std::uint8_t ch) {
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
      if (static_cast<std::uint8_t>(*at) == ch) return NCURSES_ACS(alternate.acs);
    }
  }
  return ch == 0xFF ? ' ' : '?';  // 255 is a blank
}

bool showable(char32_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<std::size_t>(-1);
}

// Whether the terminal type has a terminfo entry that can place a cell.
// Asked before newterm, because a newterm that fails for a type without an
// entry loses the memory it set up; setupterm gives everything back.
bool terminalTypeUsable() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool usable = !cursorTo(0, 0).empty();
  del_curterm(cur_term);
  return usable;
}

void makeColourPairs(int colours) {
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int fg = 0; fg < colours; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      int pair = colourPairOf(fg, bg);
      if (pair != 0) init_pair(static_cast<short>(pair), static_cast<short>(fg), bg);
    }
  }
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t ch) {
  return kCp437[ch];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t ch) {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (kCp437[byte] == ch) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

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

std::uint16_t keyOfChar(std::uint8_t ch) {
  switch (ch) {
    case 13:
      return keys::kEnter;
    case 8:
    case 127:
      return keys::kBackspace;
    case kEsc:
      return keys::kEscape;
    default:
      return keys::ofChar(ch);
  }
}

std::vector<std::uint16_t> KeyDecoder::feed(std::uint8_t ch, Time now) {
  lastInput_ = now;
  if (pending_.empty() && ch != kEsc) return {keyOfChar(ch)};
  pending_ += static_cast<char>(ch);
  return settle();
}

std::vector<std::uint16_t> KeyDecoder::settle() {
  switch (shapeOf(pending_)) {
    case Shape::incomplete:
      return {};
    case Shape::complete: {
      std::optional<std::uint16_t> key = namedKey(pending_);
      pending_.clear();
      if (key) return {*key};
      return {};
    }
    case Shape::broken:
      break;
  }
  return giveUp();
}

// Not a sequence after all: the Esc key, then what followed it typed
// afresh (it may start a sequence of its own).
std::vector<std::uint16_t> KeyDecoder::giveUp() {
  std::string rest = pending_.substr(1);
  pending_.clear();
  std::vector<std::uint16_t> keys{keys::kEscape};
  for (char ch : rest) append(keys, feed(static_cast<std::uint8_t>(ch), lastInput_));
  return keys;
}

std::vector<std::uint16_t> KeyDecoder::expire(Time now) {
  if (pending_.empty() || now - lastInput_ < kEscapeWait) return {};
  return flush();
}

std::optional<KeyDecoder::Time> KeyDecoder::expiresAt() const {
  if (pending_.empty()) return std::nullopt;
  return lastInput_ + kEscapeWait;
}

std::vector<std::uint16_t> KeyDecoder::flush() {
  std::vector<std::uint16_t> keys;
  while (!pending_.empty()) append(keys, giveUp());
  return keys;
}

std::string pageAsText(const TextScreen& screen, int page) {
  CursorPos cursor = screen.cursorOf(page);
  std::string text;
  for (int row = 1; row <= cursor.row; ++row) {
    int lastCol = row == cursor.row ? cursor.col - 1 : TextScreen::kCols;
    std::string line;
    for (int col = 1; col <= lastCol; ++col)
      appendUtf8(line, kCp437[screen.cell(page, row, col).ch]);
    if (row < cursor.row) {
      line.erase(line.find_last_not_of(' ') + 1);
      line += "\r\n";
    }
    text += line;
  }
  return text;
}

// ---- the terminal ----

struct Terminal::Session {
  SCREEN* curses = nullptr;
  sigset_t maskBefore{};
  int colours = 0;
  bool alternateScreen = false;
  std::array<chtype, 256> alternates{};  // 0: the glyph itself can be shown
  SignalRestore restore;
  std::array<struct sigaction, kRestoringSignals.size()> previous{};

  // Handlers first, so that curses installs no cleanup of its own for them.
  // A signal the door was started with ignored (a BBS that ignores the
  // interrupt key) stays ignored: it would not have ended the program.
  void trapSignals() {
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
      sigaction(kRestoringSignals[i], nullptr, &previous[i]);
      bool ignored = !(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN;
      if (!ignored) sigaction(kRestoringSignals[i], &action, nullptr);
    }
  }

  // Ctrl-S at the console would stop the door's output, and the door with
  // it, the caller's dialogue included; here it is just a key. Curses takes
  // the mode as its own program mode.
  static void withoutOutputFlowControl() {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
    mode.c_iflag &= ~IXON;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    def_prog_mode();
  }

  void untrapSignals() const {
    for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
      sigaction(kRestoringSignals[i], &previous[i], nullptr);
    }
  }

  void setUpCurses() {
    set_escdelay(static_cast<int>(KeyDecoder::kEscapeWait.count()));
    cbreak();
    noecho();
    nonl();
    withoutOutputFlowControl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    colours = usableColours();
    if (colours) makeColourPairs(colours);
    for (int ch = 0; ch < 256; ++ch) {
      if (!showable(kCp437[ch])) alternates[ch] = alternateFor(static_cast<std::uint8_t>(ch));
    }
    alternateScreen = !capability("rmcup").empty();
    std::string reset = resetSequence();
    std::size_t length = std::min(reset.size(), restore.reset.size());
    reset.copy(restore.reset.data(), length);
    // Last, and after the bytes for certain, so a handler never sends half.
    std::atomic_signal_fence(std::memory_order_release);
    restore.resetLength = length;
  }
};

bool Terminal::available() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

Terminal::Terminal(TextScreen& screen, Keyboard& keyboard)
    : screen_(screen), keyboard_(keyboard), session_(std::make_unique<Session>()) {
  Session& s = *session_;
  tcgetattr(STDIN_FILENO, &s.restore.settings);
  liveRestore.store(&s.restore);
  s.trapSignals();
  std::setlocale(LC_CTYPE, "");  // curses writes Unicode in the locale's encoding
  std::fflush(stdout);
  if (terminalTypeUsable()) s.curses = newterm(nullptr, stdout, stdin);
  if (!s.curses) {
    s.untrapSignals();
    liveRestore.store(nullptr);
    throw std::runtime_error("the terminal type cannot be used; running without the local screen");
  }
  s.setUpCurses();
  sigset_t resize;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &resize, &s.maskBefore);
}

Terminal::~Terminal() {
  Session& s = *session_;
  if (!suspended_) {
    endwin();
    // What the program left on the page stays readable, as on the PC.
    if (s.alternateScreen) writeOut(pageAsText(screen_, screen_.visiblePage()) + "\r\n");
  }
  delscreen(s.curses);
  tcsetattr(STDIN_FILENO, TCSANOW, &s.restore.settings);
  s.untrapSignals();
  pthread_sigmask(SIG_SETMASK, &s.maskBefore, nullptr);
  liveRestore.store(nullptr);
}

void Terminal::prepareWait(WaitSet& set) {
  if (suspended_) return;
  draw();
  if (!inputGone_) set.watch(STDIN_FILENO, POLLIN);
  set.allowSignal(SIGWINCH);
  if (std::optional<KeyDecoder::Time> expires = decoder_.expiresAt()) set.wakeAt(*expires);
}

// A resize arrives from curses as a key, once its signal has ended a wait.
// A terminal that hung up stays readable for ever: it is not watched again,
// or idling would never block.
void Terminal::afterWait(const WaitSet& set) {
  const short input = set.happened(STDIN_FILENO);
  if (input || set.interrupted() || decoder_.expiresAt()) readKeys();
  if (input & (POLLHUP | POLLERR | POLLNVAL)) inputGone_ = true;
}

void Terminal::drawCell(int row, int col, Cell cell) {
  CellLook look = lookOf(cell.attr, session_->colours);
  attr_t attrs = (look.bold ? A_BOLD : A_NORMAL) | (look.blink ? A_BLINK : A_NORMAL);
  int pair = session_->colours ? colourPairOf(look.foreground, look.background) : 0;
  if (chtype alternate = session_->alternates[cell.ch]) {
    mvaddch(row - 1, col - 1, alternate | attrs | COLOR_PAIR(pair));
    return;
  }
  wchar_t text[2] = {static_cast<wchar_t>(kCp437[cell.ch]), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, attrs, static_cast<short>(pair), nullptr);
  mvadd_wch(row - 1, col - 1, &shown);
}

void Terminal::placeCursor() {
  int visible = screen_.cursorVisible() ? 1 : 0;
  if (visible != cursorShown_) {
    curs_set(visible);
    cursorShown_ = visible;
  }
  CursorPos at = screen_.cursorOf(screen_.visiblePage());
  move(at.row - 1, at.col - 1);
}

void Terminal::draw() {
  if (suspended_ || (!redrawAll_ && screen_ == lastFrame_)) return;
  if (redrawAll_) clearok(stdscr, TRUE);
  int page = screen_.visiblePage();
  int lastPage = lastFrame_.visiblePage();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      Cell cell = screen_.cell(page, row, col);
      if (redrawAll_ || cell != lastFrame_.cell(lastPage, row, col)) drawCell(row, col, cell);
    }
  }
  placeCursor();
  refresh();
  lastFrame_ = screen_;
  redrawAll_ = false;
}

void Terminal::press(std::uint16_t key) {
  keyboard_.press(key);
  keysArrived_ = true;
}

void Terminal::deliver(const std::vector<std::uint16_t>& keys) {
  for (std::uint16_t key : keys) press(key);
}

void Terminal::takeKeyCode(int code) {
  deliver(decoder_.flush());
  switch (code) {
    case KEY_RESIZE:
      redrawAll_ = true;
      break;
    case KEY_F(1):
      press(keys::kF1);
      break;
    case KEY_F(2):
      press(keys::kF2);
      break;
    case KEY_F(10):
      press(keys::kF10);
      break;
    case KEY_ENTER:
      press(keys::kEnter);
      break;
    case KEY_BACKSPACE:
      press(keys::kBackspace);
      break;
    default:  // other function and cursor keys mean nothing here
      break;
  }
}

bool Terminal::readKeys() {
  if (suspended_) return false;
  keysArrived_ = false;
  wint_t input = 0;
  for (int got; (got = get_wch(&input)) != ERR;) {
    if (got == KEY_CODE_YES) {
      takeKeyCode(static_cast<int>(input));
    } else if (std::optional<std::uint8_t> ch = unicodeToCp437(input)) {
      deliver(decoder_.feed(*ch, std::chrono::steady_clock::now()));
    }
  }
  deliver(decoder_.expire(std::chrono::steady_clock::now()));
  return keysArrived_;
}

void Terminal::suspend() {
  if (suspended_) return;
  draw();
  def_prog_mode();
  endwin();
  Session& s = *session_;
  tcsetattr(STDIN_FILENO, TCSANOW, &s.restore.settings);
  // The child starts below the text of the page as it was left: on the
  // normal screen that text is written again; on a terminal without an
  // alternate screen the page is still there and only the cursor moves.
  CursorPos at = screen_.cursorOf(screen_.visiblePage());
  std::string handOver = s.alternateScreen ? pageAsText(screen_, screen_.visiblePage())
                                           : cursorTo(at.row - 1, at.col - 1);
  writeOut(handOver);
  s.restore.handedOver = 1;
  suspended_ = true;
}

void Terminal::resume() {
  if (!suspended_) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  session_->restore.handedOver = 0;
  reset_prog_mode();
  // The saved program mode alone does not bring the input modes back on
  // every ncurses build: set them again.
  cbreak();
  noecho();
  nonl();
  suspended_ = false;
  redrawAll_ = true;
  cursorShown_ = -1;
  decoder_.flush();
  draw();
}

}  // namespace platform
