// The number menu, the edit dialogue and the dial attempts in whole visits.
#include <algorithm>

#include "bbsfiles/phone_directory.h"
#include "door/tests/visit_fixture.h"

namespace {

using namespace visit_fixture;

// Waits for the longer prompt text and leaves the menu with A, which ends a visit with error level
// 5.
const CallerStep kAbortAtMenu{"Select a Phone Number or Option: <1,A,E>: ", "a\r"};

class SelectionTest : public VisitTest {
 protected:
  // Returns the dial commands whole and in the order sent, so a test can check both the digits and
  // the number of dials. Other modem commands are left out by the ATD prefix.
  std::vector<std::string> dials() const {
    std::vector<std::string> dialled;
    for (const std::string& command : visit.world.modem.commands()) {
      if (command.rfind("ATD", 0) == 0) dialled.push_back(command);
    }
    return dialled;
  }
};

TEST_F(SelectionTest, WithoutQuickPhoneNoNumberIsOffered) {
  std::vector<std::string> lines = kBaseConfig;
  // The text must match a line of kBaseConfig exactly: if it did not, find would return end, which
  // erase must not be given.
  lines.erase(std::find(lines.begin(), lines.end(), "QUICKPHONE DATAPHONE"));
  visit.writeConfig(lines);
  // The caller tries 1 although no number is offered; the same prompt has to come back, and only A
  // ends the visit.
  EXPECT_EQ(run({{"I have no phone numbers for you:\r\n", ""},
                 {"Option: <A,E>: ", "1\r"},
                 {"Option: <A,E>: ", "a\r"}}),
            5);
}

TEST_F(SelectionTest, EditWithoutEditPhoneIsNotAvailable) {
  EXPECT_EQ(run({{"Option: <1,A,E>: ", "e\r"}, kAbortAtMenu}), 5);
  // The prompt still names E, so the refusal with its bell is what tells the caller; the menu
  // itself must not show the edit entry.
  EXPECT_NE(seen().find("e\r\r\nOption Not Available!\a"), std::string::npos);
  EXPECT_EQ(seen().find("<E> Edit Phone #"), std::string::npos);
}

// The first two numbers have ten digits each, so their length is right and the leading 0 or 1
// alone refuses them. The last one holds no digit at all and gets the same text as one with
// letters.
TEST_F(SelectionTest, ListedNumbersThatCannotBeDialledAreRefused) {
  const struct {
    const char* dataPhone;
    const char* refusal;
  } cases[] = {
      {"0551234567", "Can't have 1 or 0 as a first digit... Edit your number!!"},
      {"1-555-123456", "Can't have 1 or 0 as a first digit... Edit your number!!"},
      {"555-CALL-NOW", "Only digits can be dialled... Edit your number!!"},
      {"555;ATH1", "Only digits can be dialled... Edit your number!!"},
      {"(  ) - ", "Only digits can be dialled... Edit your number!!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataPhone);
    // Each row gets a visit of its own, so that no record or transcript of an earlier row can
    // satisfy its checks.
    sim::Visit one;
    one.writeConfig(kBaseConfig);
    sim::CallerFields fields;
    fields.dataPhone = c.dataPhone;
    one.writeCaller(fields);
    // A refusal leads back to the menu, where the second step aborts.
    one.world.modem.setCallerScript({kPickFirst, kAbortAtMenu});
    EXPECT_EQ(one.run(), 5);
    EXPECT_NE(one.world.modem.transcript().find(std::string("\r\n") + c.refusal),
              std::string::npos);
  }
}

// One typed number takes three forms: the dial drops the own area code, the directory gets all ten
// digits, and the caller record keeps its old data phone.
TEST_F(SelectionTest, TypedNumberIsCheckedStoredAndDialledAsItsDigits) {
  withConfig({"EDITPHONE 1"});
  EXPECT_EQ(run(typingANewNumber("(555) 123-4567"), {DialOutcome::Connect}), 0);
  EXPECT_NE(seen().find("\r\nYou entered (555) 123-4567\r\nIs this correct? "), std::string::npos);
  EXPECT_EQ(dials(), std::vector<std::string>{"ATDT1234567"});
  // The number field is twelve characters wide, so ten digits are followed by two blanks.
  EXPECT_EQ(visit.readFile("phone.dir").substr(0, 12), "5551234567  ");
  EXPECT_EQ(recordOnDisk().dataPhone(), "555-123-4567");  // EDITPHONE 1 keeps it
}

// A blank inside a typed number used to stay in it: the number then
// matched no stored or listed one, and the last seven characters dialled
// held only six digits.
TEST_F(SelectionTest, ABlankInATypedNumberHidesItFromNoCheck) {
  // Level 0 means the call went through, 11 that the number is in bad.num, and 4 that it is
  // already in the directory. In 5551 234567 the last seven characters are a blank and six digits,
  // yet 1234567 must be dialled.
  const struct {
    const char* typed;
    const char* bad;
    const char* stored;
    int errorLevel;
  } cases[] = {
      {"5551 234567", "", "", 0},
      {"555 1234567", "5551234567\r\n", "", 11},
      {"555 123 4567", "", "5551234567  ", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    sim::Visit one;
    std::vector<std::string> lines = kBaseConfig;
    lines.push_back("EDITPHONE 1");
    one.writeConfig(lines);
    one.writeCaller(caller);
    one.writeFile("valid.txt", "Welcome aboard!\r\n");
    one.writeFile("bad.num", c.bad);
    const auto theirs = bbsfiles::PhoneDirRecord::prepare(c.stored, sim::makeCallerRecord({}), "");
    // The record is prepared for every row but written only where a stored number is given; the
    // other rows write no phone.dir.
    if (*c.stored)
      one.writeFile("phone.dir", std::string(theirs.bytes().begin(), theirs.bytes().end()));
    one.world.modem.setCallerScript(typingANewNumber(c.typed));
    one.world.modem.setDialOutcomes({DialOutcome::Connect});
    EXPECT_EQ(one.run(), c.errorLevel);
    if (c.errorLevel == 0) {
      EXPECT_NE(one.world.modem.commands().end(),
                std::find(one.world.modem.commands().begin(), one.world.modem.commands().end(),
                          "ATDT1234567"));
    }
  }
}

// A number is checked only after the caller confirms it. The three confirmed bad entries each
// bring a refusal and a new prompt, while the good 5551234567 answered with n is simply asked
// again. Only the last entry is dialled, without its area code 555.
TEST_F(SelectionTest, TypedNumbersThatCannotBeDialledAreAskedAgain) {
  withConfig({"EDITPHONE 1"});
  EXPECT_EQ(run({{"Option: <1,A,E>: ", "e\r"},
                 {"Enter New Phone Number: ", "0551234567\r"},
                 {"Is this correct? ", "y\r"},
                 {"You can't enter a 1 or 0 as your first digit... Try again.", ""},
                 {"Enter New Phone Number: ", "555W1234;\r"},
                 {"Is this correct? ", "y\r"},
                 {"You can only use digits... Try again.", ""},
                 {"Enter New Phone Number: ", "--\r"},
                 {"Is this correct? ", "y\r"},
                 {"You can only use digits... Try again.", ""},
                 {"Enter New Phone Number: ", "5551234567\r"},
                 {"Is this correct? ", "n\r"},
                 {"Enter New Phone Number: ", "5557654321\r"},
                 {"Is this correct? ", "y\r"},
                 {"? <Y/N>", "n\r"},
                 {"Press <ENTER>.", "\r"},
                 kPassword},
                {DialOutcome::Connect}),
            0);
  EXPECT_EQ(dials(), std::vector<std::string>{"ATDT7654321"});
}

// Cut to its field, the typed number would be one nobody called: the
// record gets the number's digits instead.
TEST_F(SelectionTest, EditPhoneTwoStoresADataPhoneTooLongForItsFieldAsItsDigits) {
  // The typed text has 13 characters and the field holds 12, so the ten digits are stored.
  withConfig({"EDITPHONE 2"});
  EXPECT_EQ(run(typingANewNumber("(555)123-4567"), {DialOutcome::Connect}), 0);
  EXPECT_NE(seen().find("\r\nYour DATA Phone number will be changed permanently to 5551234567"),
            std::string::npos);
  const std::string record = visit.readFile("exitinfo.bbs");
  // In the file the data phone is a length byte followed by its text, so the length is checked
  // apart from the digits.
  EXPECT_EQ(record[319], 10);
  EXPECT_EQ(record.substr(320, 10), "5551234567");
}

// The first try finds no dial tone and keeps its number, so attempt 1 is shown twice and attempt 2
// once: three dials under a limit of two.
TEST_F(SelectionTest, NoDialToneAttemptsDoNotCount) {
  withConfig({"MAXATTEMPTS 2"});
  EXPECT_EQ(run({kPickFirst, kLocalCall, kReady},
                {DialOutcome::NoDialTone, DialOutcome::Busy, DialOutcome::Busy}),
            2);
  const std::string local = visit.world.localOutput();
  EXPECT_EQ(count(local, "Calling John Caller at 1234567 : Attempt # 1 "), 2u);
  EXPECT_EQ(count(local, "Calling John Caller at 1234567 : Attempt # 2 "), 1u);
  EXPECT_EQ(dials().size(), 3u);
}

TEST_F(SelectionTest, ALineWithoutDialToneStopsAfterTwiceMaxAttempts) {
  withConfig({"MAXATTEMPTS 2"});
  // Ten outcomes are supplied so that the limit, twice two dials, ends the run and not the end of
  // the list. The error level is the same 2 as for a busy line.
  EXPECT_EQ(
      run({kPickFirst, kLocalCall, kReady}, std::vector<DialOutcome>(10, DialOutcome::NoDialTone)),
      2);
  EXPECT_EQ(dials().size(), 4u);
  EXPECT_EQ(visit.logEntries(), std::vector<std::string>{"  NO CONNECT - John Caller at 1234567"});
}

}  // namespace
