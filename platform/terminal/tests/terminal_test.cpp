// The pure parts of the sysop's terminal: the code page 437 table, the
// attribute colours, the key decoder, and the page text a child program
// finds. The real terminal itself is exercised in a pseudo-terminal by
// terminal_pty_test.py.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal/cell_look.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/key_decoder.h"

namespace platform {
namespace {

// The two blanks differ on purpose: byte 0 shows as a plain space, 255 as a no-break space, which
// lets 255 be found again from its character.
TEST(Cp437, ShowsTheGlyphsOfTheDoorsScreen) {
  struct Row {
    std::uint8_t byte;
    char32_t shown;
  };
  const Row rows[] = {
      {0, U' '},   {17, U'◄'},  {127, U'⌂'}, {130, U'é'}, {179, U'│'},      {186, U'║'},
      {188, U'╝'}, {189, U'╜'}, {190, U'╛'}, {191, U'┐'}, {192, U'└'},      {196, U'─'},
      {200, U'╚'}, {201, U'╔'}, {205, U'═'}, {211, U'╙'}, {212, U'╘'},      {213, U'╒'},
      {214, U'╓'}, {217, U'┘'}, {218, U'┌'}, {254, U'■'}, {255, U'\u00A0'}, {'A', U'A'},
      {183, U'╖'}, {184, U'╕'}, {187, U'╗'}, {1, U'☺'},   {31, U'▼'},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cp437ToUnicode(row.byte), row.shown) << "byte " << int(row.byte);
  }
}

// Only the upper half goes there and back. Below 0x80 a typed control stands for itself, as 13
// does here, and not for the glyph its byte shows.
TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(unicodeToCp437(U'\r'), 13);
  EXPECT_EQ(unicodeToCp437(U'z'), 'z');
  EXPECT_EQ(unicodeToCp437(U'€'), std::nullopt);
}

// Attribute 0x1F has foreground 7, the bright bit, and background 1, which is blue and so curses
// 4. With sixteen colours the foreground becomes 7 + 8 = 15; with eight it stays 7 and bold is
// set. In 0x8C bit 7 is blink, so it must not leak into the background, which stays 0.
TEST(CellLook, MapsPcColoursToTheTerminal) {
  struct Row {
    std::uint8_t attr;
    int colours;
    CellLook look;
  };
  // curses numbers: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7
  const Row rows[] = {
      {0x07, 16, {7, 0, false, false}},   // normal light grey on black
      {0x1F, 16, {15, 4, false, false}},  // bright white on blue, sixteen colours
      {0x1F, 8, {7, 4, true, false}},     // bright by bold on eight
      {0x36, 8, {3, 6, false, false}},    // brown on cyan: PC and curses order differ
      {0x21, 8, {4, 2, false, false}},    // blue on green
      {0x8C, 16, {9, 0, false, true}},    // blinking bright red
      {0xCC, 8, {1, 1, true, true}},      // blink and bold together
      {0x00, 8, {0, 0, false, false}},    // black on black stays invisible
      {0x1F, 0, {-1, -1, true, false}},   // no colours: only bold
      {0x87, 0, {-1, -1, false, true}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(lookOf(row.attr, row.colours), row.look)
        << "attr " << int(row.attr) << " with " << row.colours << " colours";
  }
}

// The exclusive-or with 7 reorders the foregrounds within each group of eight, so light grey on
// black becomes (7 ^ 7) * 8 + 0 = 0 and no two combinations collide. The pairs fill 0 to 63 for
// eight colours and 0 to 127 for sixteen, matching the 64 and 128 pairs the terminal requires
// before it uses that many.
TEST(CellLook, ColourPairsAreDistinctAndFitTheTerminal) {
  EXPECT_EQ(colourPairOf(7, 0), 0);
  for (int colours : {8, 16}) {
    std::set<int> pairs;
    for (int fg = 0; fg < colours; ++fg) {
      for (int bg = 0; bg < 8; ++bg) pairs.insert(colourPairOf(fg, bg));
    }
    EXPECT_EQ(pairs.size(), static_cast<std::size_t>(colours * 8));
    EXPECT_EQ(*pairs.rbegin(), colours * 8 - 1);
  }
}

// Times are offsets from one fixed start handed to the decoder, so the tests check the wait to the
// millisecond without sleeping. All bytes of one feed call carry the same time.
class KeyDecoderTest : public ::testing::Test {
 protected:
  using Keys = std::vector<std::uint16_t>;
  KeyDecoder::Time at(int millis) const { return start_ + std::chrono::milliseconds(millis); }
  Keys feed(const std::string& bytes, int millis = 0) {
    Keys keys;
    for (char ch : bytes) {
      Keys more = decoder_.feed(static_cast<std::uint8_t>(ch), at(millis));
      keys.insert(keys.end(), more.begin(), more.end());
    }
    return keys;
  }

  KeyDecoder decoder_;
  KeyDecoder::Time start_ = std::chrono::steady_clock::now();
};

// In "Esc before F1" the second Esc breaks the first sequence: the Esc key is delivered, the
// second byte is fed again and stays pending, and "OP" then completes F1. In the last row carriage
// return is neither a parameter nor a final byte, so all four bytes come out as keys.
TEST_F(KeyDecoderTest, DecodesTheKeysOfCommonTerminals) {
  struct Row {
    const char* what;
    std::string bytes;
    Keys keys;
  };
  const Row rows[] = {
      {"xterm, screen, tmux F1", "\033OP", {keys::kF1}},
      {"xterm, screen, tmux F2", "\033OQ", {keys::kF2}},
      {"F10 everywhere", "\033[21~", {keys::kF10}},
      {"rxvt F1", "\033[11~", {keys::kF1}},
      {"rxvt F2", "\033[12~", {keys::kF2}},
      {"Linux console F1", "\033[[A", {keys::kF1}},
      {"Linux console F2", "\033[[B", {keys::kF2}},
      {"keypad Enter", "\033OM", {keys::kEnter}},
      {"Enter, both backspaces", "\r\b\x7f", {keys::kEnter, keys::kBackspace, keys::kBackspace}},
      {"ordinary characters", "a1\x82", {'a', '1', 0x82}},
      {"cursor key dropped", "\033[A", {}},
      {"ctrl-F1 dropped", "\033[1;5P", {}},
      {"Linux console F3 dropped", "\033[[C", {}},
      {"a key after a sequence", "\033OPq", {keys::kF1, 'q'}},
      {"Alt-x is Esc and x", "\033x", {keys::kEscape, 'x'}},
      {"Esc before F1", "\033\033OP", {keys::kEscape, keys::kF1}},
      {"a broken sequence loses nothing", "\033[2\r", {keys::kEscape, '[', '2', keys::kEnter}},
  };
  for (const Row& row : rows) {
    KeyDecoder fresh;
    decoder_ = fresh;
    EXPECT_EQ(feed(row.bytes), row.keys) << row.what;
    // An empty flush shows that a dropped sequence was consumed whole, not merely held back.
    EXPECT_EQ(decoder_.flush(), Keys{}) << row.what << ": something left pending";
  }
}

// The wait ends at exactly 25 ms, since expire holds back only while less than that has passed.
// The last call finds nothing pending, so the key is not delivered twice.
TEST_F(KeyDecoderTest, LoneEscArrivesOnlyAfterTheWait) {
  EXPECT_EQ(feed("\033"), Keys{});
  EXPECT_EQ(decoder_.expire(at(24)), Keys{});
  EXPECT_EQ(decoder_.expire(at(25)), Keys{keys::kEscape});
  EXPECT_EQ(decoder_.expire(at(100)), Keys{});
}

// The wait counts from the latest byte, not from the Esc: at 40 ms only 20 have passed since the
// bracket, so the sequence is still open.
TEST_F(KeyDecoderTest, SequenceSpreadOverTheWaitIsStillOneKey) {
  EXPECT_EQ(feed("\033", 0), Keys{});
  EXPECT_EQ(feed("[", 20), Keys{});
  EXPECT_EQ(decoder_.expire(at(40)), Keys{});
  EXPECT_EQ(feed("11~", 40), Keys{keys::kF1});
}

// Giving up feeds the bytes after the Esc again; with nothing pending, the bracket is then an
// ordinary key.
TEST_F(KeyDecoderTest, UnfinishedSequenceExpiresAsTypedKeys) {
  EXPECT_EQ(feed("\033["), Keys{});
  EXPECT_EQ(decoder_.expire(at(30)), (Keys{keys::kEscape, '['}));
}

TEST_F(KeyDecoderTest, FlushGivesUpAtOnce) {
  feed("\033O");
  EXPECT_EQ(decoder_.flush(), (Keys{keys::kEscape, 'O'}));
}

// Blanks between words stay while those after the last glyph go, and an empty row still yields its
// line break. The cursor's own row ends without one, so a child program's output would follow "ab"
// directly.
TEST(PageAsText, GivesTheRowsAboveTheCursorInUtf8) {
  TextScreen screen;
  screen.selectPage(1);
  for (char ch : std::string("\r\nType  EXIT\x11\xbe  \r\n\r\nab")) {
    screen.teletype(static_cast<std::uint8_t>(ch));
  }
  EXPECT_EQ(pageAsText(screen, 1), "\r\nType  EXIT\u25C4\u255B\r\n\r\nab");
}

}  // namespace
}  // namespace platform
