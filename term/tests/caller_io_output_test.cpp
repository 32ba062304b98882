// Output to the local screen and the caller: the two display modes, the
// password mask, the lines of a dialogue in their order, the destructive
// backspace,
// a caller whose transmit buffer is full, and a line without carrier.
#include <gtest/gtest.h>

#include "term/tests/term_rig.h"

namespace {

using port_rig::trace;
using term_rig::exitLevelOf;
using term_rig::TermRig;

constexpr std::int16_t kPlain = term::CallerIo::kEchoPlain;
constexpr std::int16_t kMasked = term::CallerIo::kEchoMasked;

// A rig in the "DIRECT" mode with the print region of the door's layout.
struct DirectRig : TermRig {
  DirectRig() {
    config.displayMode = "DIRECT";
    world.screen.setPrintRegion(5, 23);
  }
  std::string rowText(int row, int col, std::size_t length) const {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(world.screen.cell(0, row, col + static_cast<int>(i)).ch);
    }
    return text;
  }
};

TEST(DualOutput, DirectModeWritesAtTheCursorWithoutTheDriver) {
  DirectRig rig;
  rig.world.screen.setCursor(10, 3);
  const std::size_t from = rig.mark();
  rig.io.printLocal("hi");
  EXPECT_EQ(rig.rowText(10, 3, 2), "hi");
  EXPECT_EQ(rig.world.screen.cursor(), (platform::CursorPos{10, 5}));
  EXPECT_TRUE(rig.since(from).empty());
}

TEST(DualOutput, OtherModeHandsEachCharacterToTheDriverLocalFirst) {
  TermRig rig;
  const std::size_t from = rig.mark();
  rig.io.printLocal("hi");
  rig.io.printBoth("ab");
  EXPECT_EQ(trace(rig.since(from), rig.now()), "1568@0 1569@0 0300@0 1561@0 T@0:a 1562@0 T@0:b");
  EXPECT_EQ(rig.delivered(), "ab");
}

TEST(DualOutput, ScreenAndKeyboardRequestsCarryThePort) {
  TermRig rig;
  rig.port.setPortNumber(1);
  rig.port.openPort();
  rig.world.keyboard.pressChar('k');
  const std::size_t from = rig.mark();
  rig.io.printLocal("a");
  std::uint8_t key = 0;
  EXPECT_TRUE(rig.io.pollLocalKeyboard(key));
  ASSERT_EQ(rig.since(from).size(), 4u);  // 15h, 0Dh, 0Eh, 0Dh
  for (const sim::FossilRequest& request : rig.since(from)) EXPECT_EQ(request.dx, 1);
}

TEST(DualOutput, PasswordEchoMasksOnlyTheLocalRoute) {
  const struct {
    bool both;
    std::int16_t passwordEcho;
    std::string message;
    std::string local, remote;
  } cases[] = {
      {false, kMasked, "x", "*", ""},
      {false, kMasked, "\b", "\b", ""},
      {false, kMasked, "a\b", "**", ""},
      {false, kMasked, "Carrier Lost... Aborting.", std::string(25, '*'), ""},
      {false, kPlain, "a\b", "a\b", ""},
      {true, kMasked, "pw\b", "pw\b", "pw\b"},
      {true, kPlain, "\r", "\r", "\r"},
      {true, kPlain, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TermRig rig;
    rig.io.passwordEcho = c.passwordEcho;
    const std::size_t from = rig.mark();
    c.both ? rig.io.printBoth(c.message) : rig.io.printLocal(c.message);
    EXPECT_EQ(rig.shownLocally(from), c.local);
    EXPECT_EQ(rig.delivered(), c.remote);
    EXPECT_EQ(rig.io.messageBuffer, c.message);
  }
}

TEST(DualOutput, PrintBothWritesAtTheCursorAndShowsIt) {
  const struct {
    int row;
    std::string message;
    platform::CursorPos after;
  } cases[] = {
      {10, "", {10, 7}},     {5, "ab", {5, 9}},
      {10, "ab", {10, 9}},   {10, "ab\b", {10, 8}},  // a backspace moves back without erasing
      {10, "ab\r", {10, 1}}, {10, "ab\r\n", {11, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    SCOPED_TRACE(c.message);
    DirectRig rig;
    rig.world.screen.setCursor(c.row, 7);
    rig.world.screen.setCursorVisible(false);
    rig.io.printBoth(c.message);
    EXPECT_EQ(rig.world.screen.cursor(), c.after);
    EXPECT_TRUE(rig.world.screen.cursorVisible());
    EXPECT_EQ(rig.rowText(c.row, 7, 2), c.message.empty() ? "  " : "ab");
    EXPECT_EQ(rig.delivered(), c.message);
  }
}

// The print region shows the lines as the caller's terminal does, local
// ones among them in their place: no line over another (a local line
// without an ending is followed on the next row), no blank line doubled.
TEST(DualOutput, DirectDialogueShowsEveryLineOnceInItsOrder) {
  DirectRig rig;
  rig.world.screen.setCursor(5, 1);
  rig.io.printBoth("\r\nI have one phone number for you:\r\n");
  rig.io.printBoth("\r\n<1> 5551234567");
  rig.io.printBoth("\r\n<A> Abort Validation Procedure\r\n");
  rig.io.printLocal("\r\nValidation Successful - Displaying File...");
  rig.io.printBoth("\r\n");
  rig.io.printBoth("Welcome!\r\n");
  rig.io.printLocal("\r\nUpdating User's Flags...");
  rig.io.printLocal("\r\nUpdating EXITINFO.BBS...");
  const std::vector<std::string> expected = {"",
                                             "I have one phone number for you:",
                                             "",
                                             "<1> 5551234567",
                                             "<A> Abort Validation Procedure",
                                             "",
                                             "Validation Successful - Displaying File...",
                                             "Welcome!",
                                             "",
                                             "Updating User's Flags...",
                                             "Updating EXITINFO.BBS..."};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    EXPECT_EQ(rig.rowText(row, 1, 50), expected[i] + std::string(50 - expected[i].size(), ' '))
        << "row " << row;
  }
}

TEST(DualOutput, DirectBackspaceErasesTheCellBeforeTheCursor) {
  const struct {
    int col;
    std::int16_t passwordEcho;
  } cases[] = {{10, kPlain}, {10, kMasked}, {1, kPlain}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.col);
    DirectRig rig;
    platform::TextScreen& screen = rig.world.screen;
    for (int col = 1; col <= 80; ++col) {
      screen.setCell(0, 7, col, {'Y', 0x1E});
      screen.setCell(0, 8, col, {'X', 0x1E});
    }
    screen.setCursor(8, c.col);
    platform::TextScreen expected = screen;
    if (c.col > 1) {
      expected.setCell(0, 8, c.col - 1, {' ', 0x1E});
      expected.setCursor(8, c.col - 1);
    }
    rig.io.passwordEcho = c.passwordEcho;
    rig.io.printLocal("\b");
    EXPECT_EQ(screen, expected);
  }
}

TEST(DualOutput, RefusedCharacterIsOfferedAgainAfterACarrierCheck) {
  TermRig rig;
  rig.world.modem.setTransmitCapacity(1);
  const std::uint64_t start = rig.now();
  const std::size_t from = rig.mark();
  rig.io.printBoth("abc");
  EXPECT_EQ(trace(rig.since(from), start),
            "0300@0 1561@0 T@0:a 1562@0 R@0:b 0300@0 T@1:b 1563@1 R@1:c 0300@1 T@2:c");
  EXPECT_EQ(rig.delivered(), "abc");
}

// A line without carrier is a modem in command mode: a remote caller's
// burst ends the run before its first byte; a local caller's dialogue
// never goes to the port at all, carrier or not.
TEST(DualOutput, NothingGoesToALineWithoutCarrierOrToALocalCallersPort) {
  for (std::uint16_t baudRate : {2400, 0}) {
    SCOPED_TRACE(baudRate);
    TermRig rig;
    rig.caller.setBaudRate(baudRate);
    rig.world.modem.dropCarrier();
    const std::size_t from = rig.mark();
    const int level = exitLevelOf([&] {
      rig.io.printBoth("ATDT900\r");
      rig.io.sendToCaller("\a");
    });
    EXPECT_EQ(port_rig::characters(rig.since(from), 0x0B), "");
    if (baudRate == 0) {
      EXPECT_EQ(level, -1);  // a local caller's carrier is not watched
      EXPECT_EQ(rig.shownLocally(from), "ATDT900\r");
    } else {
      EXPECT_EQ(level, 9);
      EXPECT_EQ(rig.lastLogEntry(), "! Lost Carrier John Caller");
    }
  }
}

}  // namespace
