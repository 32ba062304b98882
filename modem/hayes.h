// The Hayes command language as a modem reads it: the command lines it
// takes in command mode, the commands of a line, the settings they leave,
// and the result codes it answers with. The door, tscheck and the
// simulated modem read modem strings through this one reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modem::hayes {

// One command of a command line, upper-cased: its letter, with the prefix
// of an extended set (&C1, \N3, %C1, +MS=...), and its number (none reads
// as 0). For S, number is the register and value what "=" sets; text is
// what a D dials or an extended "+" command carries, up to its ";".
struct Command {
  char prefix = 0;  // '&', '\\', '%', '*', '#', '-', ')', ':', '+' or 0
  char letter = 0;
  int number = 0;
  std::optional<int> value;
  std::string text;
};

// The commands of one command line (the text after its "AT") in the order
// the modem runs them, blanks skipped. A dial runs to a ";" or the line's
// end; with the ";" the modem stays in command mode and the line goes on.
// A, O and Z end the line: what follows them is not run.
std::vector<Command> commandsOf(std::string_view afterAt);

// A modem in command mode takes its commands with any parity: it reads
// each character on its low seven bits.
constexpr char commandCharacter(char byte) {
  return static_cast<char>(byte & 0x7F);
}

// Text as it reaches a modem in command mode, one character at a time: a
// line starts at any "AT" (either case), what came before it is no
// command, and it runs at its CR. A backspace takes back the character
// before it (never the "AT"); a line feed is passed over.
class CommandLineReader {
 public:
  // The command line, its "AT" as written first, when ch is the CR that
  // runs it.
  std::optional<std::string> take(char ch);
  // An "AT" was taken and its line waits for its CR.
  bool inLine() const { return line_.has_value(); }
  // A line begun as if "AT" had just been taken (a modem that read an
  // escape ending in "AT" in the data).
  void startLine() { line_ = "AT"; }
  // The character before is no longer the "A" of an "AT" (a modem that
  // left the data for command mode).
  void forgetCharacterBefore() { previous_ = 0; }

 private:
  std::optional<std::string> line_;  // from its "AT", once one started
  char previous_ = 0;
};

// The command lines text makes, each without its "AT". Text after the
// last CR waits in the modem and runs no line yet.
std::vector<std::string> commandLines(std::string_view text);

// What the commands leave the modem set to; empty where the modem keeps
// what it had (its stored profile after a Z, its factory one after &F).
struct Settings {
  std::optional<int> carrierDetect;  // &C
  std::optional<int> dtr;            // &D
  std::optional<int> autoAnswer;     // S0
  std::optional<int> verbose;        // V: 0 numeric result codes, 1 texts
  std::optional<int> quiet;          // Q: 1 no result codes at all
  std::optional<int> results;        // X: 0 no BUSY or dial tone reports
  bool operator==(const Settings&) const = default;
};

void apply(const Command& command, Settings& settings);
// Runs every command line of text on settings; returns how many ran.
int applyCommandLines(std::string_view text, Settings& settings);

// The usual guard time of the escape (S12=50), in seconds: the silence a
// modem wants before and after "+++" to leave data mode.
inline constexpr double kGuardSeconds = 1;

// What a modem's answer says.
enum class Result { Ok, Connect, Ring, NoCarrier, Error, NoDialTone, Busy, NoAnswer, Other };

// Each result the door acts on, as its numeric code and its text.
struct ResultCode {
  int code;
  std::string_view text;
  Result result;
};
inline constexpr ResultCode kResultCodes[] = {
    {0, "OK", Result::Ok},       {1, "CONNECT", Result::Connect},
    {2, "RING", Result::Ring},   {3, "NO CARRIER", Result::NoCarrier},
    {4, "ERROR", Result::Error}, {6, "NO DIAL TONE", Result::NoDialTone},
    {7, "BUSY", Result::Busy},   {8, "NO ANSWER", Result::NoAnswer},
};
// The entry of a result of the table (Other has none).
consteval const ResultCode& resultCode(Result result) {
  for (const ResultCode& entry : kResultCodes) {
    if (entry.result == result) return entry;
  }
  throw "a result with no code";
}
// NO DIAL TONE as some modems write it.
inline constexpr std::string_view kNoDialtone = "NO DIALTONE";
// A modem that tells a voice from a modem answers a dial a voice took
// with this text; the door reads it only as the text.
inline constexpr std::string_view kVoice = "VOICE";

// A result line without its line ends, as texts or, with numeric results,
// as a code (kResultCodes; any other number is CONNECT at a rate).
// kNoDialtone is NO DIAL TONE; case does not matter.
Result resultOf(std::string_view line, bool numeric);

}  // namespace modem::hayes
