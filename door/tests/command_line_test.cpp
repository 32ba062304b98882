/*
 * Pins how a command tail splits into words at blanks and tabs, and how COMSPEC is picked out of
 * the environment.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

namespace {

struct TailCase {
  const char* tail;
  int count;
  const char* first;
};

TEST(SplitCommandTail, CountsWordsAndUpperCasesTheFirst) {
  // Quotes do not group, so "my door.cfg" counts as two words, and a carriage return ends the
  // tail.
  const TailCase cases[] = {
      {"", 0, ""},
      {" \t  ", 0, ""},
      {"ts.cfg", 1, "TS.CFG"},
      {"  c:\\bbs\\door.cfg", 1, "C:\\BBS\\DOOR.CFG"},
      {"a.cfg b.cfg", 2, "A.CFG"},
      {"a.cfg\tb.cfg", 2, "A.CFG"},
      {"\"my door.cfg\"", 2, "\"MY"},
      {"one\rtwo", 1, "ONE"},
  };
  for (const TailCase& c : cases) {
    door::CommandWords words = door::splitCommandTail(c.tail);
    EXPECT_EQ(words.count, c.count) << c.tail;
    EXPECT_EQ(words.first, c.first) << c.tail;
  }
}

TEST(CommandTail, JoinsTheWordsWithOneBlank) {
  EXPECT_EQ(door::commandTail({"a b", "c"}), "a b c");
  // Joining adds no quotes, so one argument holding a blank splits into two words.
  EXPECT_EQ(door::splitCommandTail(door::commandTail({"a b"})).count, 2);
}

TEST(FindComspec, TakesTheFirstEntryStartingWithComspec) {
  EXPECT_EQ(door::findComspec({"PATH=/bin", "comspec=c:\\dos\\command.com", "COMSPEC=other"}),
            "C:\\DOS\\COMMAND.COM");
  // The match needs no equals sign right after COMSPEC: the X stays in the value, while the equals
  // sign and blanks drop out.
  EXPECT_EQ(door::findComspec({"COMSPECX= /bin/ sh"}), "X/BIN/SH");
  EXPECT_EQ(door::findComspec({"PATH=/bin"}), "");
  // The search stops before the 101st entry, so a COMSPEC there counts as absent.
  platform::Environment late(100, "X=1");
  late.push_back("COMSPEC=/bin/sh");
  EXPECT_EQ(door::findComspec(late), "");
}

}  // namespace
