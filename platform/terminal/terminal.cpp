#include "platform/terminal/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <stdexcept>

#include "platform/terminal/cell_look.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/signal_restore.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

void writeOut(const std::string& bytes) {
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
}

// How many colours the pairs can be made for: 16 where bright colours
// exist, 8 where bold stands in for them, 0 without colours.
int usableColours() {
  if (!has_colors() || start_color() == ERR) return 0;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) return 16;
  if (COLORS >= 8 && COLOR_PAIRS >= 64) return 8;
  return 0;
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

struct Terminal::Session {
  SCREEN* curses = nullptr;
  sigset_t maskBefore{};
  int colours = 0;
  bool alternateScreen = false;
  std::array<chtype, 256> alternates{};  // 0: the glyph itself can be shown
  SignalRestore restore;
  RestoringSignals signals;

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
      if (showable(cp437ToUnicode(static_cast<std::uint8_t>(ch)))) continue;
      StandIn standIn = standInFor(static_cast<std::uint8_t>(ch));
      alternates[ch] = standIn.acsKey ? NCURSES_ACS(standIn.acsKey) : standIn.plain;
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
  // Handlers first, so that curses installs no cleanup of its own for them.
  s.signals.trap(s.restore);
  std::setlocale(LC_CTYPE, "");  // curses writes Unicode in the locale's encoding
  std::fflush(stdout);
  if (terminalTypeUsable()) s.curses = newterm(nullptr, stdout, stdin);
  if (!s.curses) {
    s.signals.untrap();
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
  s.signals.untrap();
  pthread_sigmask(SIG_SETMASK, &s.maskBefore, nullptr);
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
  wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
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
