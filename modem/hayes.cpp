/*
 * Reads modem strings in two directions: commands going to a modem and result lines coming back.
 * For commands, CommandLineReader cuts the text into lines, commandsOf() splits each line, and
 * apply() folds the commands into one Settings in order, so a later command overrides an earlier
 * one. For answers, resultOf() trims and upper-cases the line, then looks it up as a code or as a
 * text. The reader alone keeps state between calls.
 */
#include "modem/hayes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace modem::hayes {
namespace {

char upper(char ch) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

bool isDigit(char ch) {
  return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

// Reads the digits at pos (none read as 0) and moves pos past them.
int number(std::string_view commands, std::size_t& pos) {
  int value = 0;
  while (pos < commands.size() && isDigit(commands[pos])) {
    // Capping at every digit keeps the product small, so no run of digits can overflow: "12345"
    // goes 1, 12, 123, 1234, 9999. Digits beyond the cap are still passed over.
    value = std::min(value * 10 + (commands[pos] - '0'), 9999);
    ++pos;
  }
  return value;
}

// What runs to a ";" or the line's end (a dial, an extended "+" command);
// pos moves past the ";".
std::string toSemicolon(std::string_view commands, std::size_t& pos) {
  // With no ";" the search gives npos, which the minimum turns into the end of the line. In
  // "DT555;H0" with pos at 1, the text is "T555" and pos ends on the "H".
  const std::size_t end = std::min(commands.find(';', pos), commands.size());
  std::string text(commands.substr(pos, end - pos));
  pos = end < commands.size() ? end + 1 : end;
  return text;
}

constexpr std::string_view kPrefixes = "&\\%*#-):";

}  // namespace

std::vector<Command> commandsOf(std::string_view afterAt) {
  std::string commands;
  for (char ch : afterAt) {
    if (ch != ' ') commands += upper(ch);
  }
  std::vector<Command> result;
  std::size_t pos = 0;
  while (pos < commands.size()) {
    Command command;
    command.letter = commands[pos++];
    if (command.letter == 'D' || command.letter == '+') {
      if (command.letter == '+') command.prefix = '+';
      const bool lineGoesOn = commands.find(';', pos) != std::string::npos;
      command.text = toSemicolon(commands, pos);
      result.push_back(command);
      if (command.letter == 'D' && !lineGoesOn) break;
      continue;
    }
    // A prefix that is the last character has no letter to go with it and stays as the command's
    // own letter.
    if (kPrefixes.find(command.letter) != std::string_view::npos && pos < commands.size()) {
      command.prefix = command.letter;
      command.letter = commands[pos++];
    }
    command.number = number(commands, pos);
    // "S0=1" gives register 0 and value 1, and "S0=" gives value 0. "S0?" leaves the value empty,
    // so apply() changes nothing for a query.
    if (command.letter == 'S' && !command.prefix && pos < commands.size()) {
      if (commands[pos] == '=') {
        command.value = number(commands, ++pos);
      } else if (commands[pos] == '?') {
        ++pos;
      }
    }
    result.push_back(command);
    // The prefix test keeps a command such as "&Z" from ending the line.
    if (!command.prefix &&
        (command.letter == 'A' || command.letter == 'O' || command.letter == 'Z'))
      break;
  }
  return result;
}

std::optional<std::string> CommandLineReader::take(char ch) {
  if (!line_) {
    if (upper(previous_) == 'A' && upper(ch) == 'T') line_ = std::string{previous_, ch};
    // Cleared once a line starts; otherwise the "A" would still be remembered after the CR, and a
    // lone "T" would begin another line.
    previous_ = line_ ? 0 : ch;
  } else if (ch == '\r') {
    return std::exchange(line_, std::nullopt);
  } else if (ch == '\b') {
    if (line_->size() > 2) line_->pop_back();
  } else if (ch != '\n') {
    *line_ += ch;
  }
  return std::nullopt;
}

std::vector<std::string> commandLines(std::string_view text) {
  std::vector<std::string> lines;
  CommandLineReader reader;
  for (char ch : text) {
    if (std::optional<std::string> line = reader.take(ch)) lines.push_back(line->substr(2));
  }
  return lines;
}

void apply(const Command& command, Settings& settings) {
  // Everything gathered so far is dropped, so "V0&F" leaves verbose empty while "&FV0" leaves it
  // 0.
  if ((command.letter == 'Z' && !command.prefix) ||
      (command.letter == 'F' && command.prefix == '&')) {
    settings = {};
    return;
  }
  if (command.prefix == '&') {
    if (command.letter == 'C') settings.carrierDetect = command.number;
    if (command.letter == 'D') settings.dtr = command.number;
    return;
  }
  // The letters below mean something else after a prefix: "\V1" must not set verbose.
  if (command.prefix) return;
  switch (command.letter) {
    case 'S':
      if (command.number == 0 && command.value) settings.autoAnswer = *command.value;
      break;
    case 'V':
      settings.verbose = command.number;
      break;
    case 'Q':
      settings.quiet = command.number;
      break;
    case 'X':
      settings.results = command.number;
      break;
    default:
      break;
  }
}

int applyCommandLines(std::string_view text, Settings& settings) {
  const std::vector<std::string> lines = commandLines(text);
  for (const std::string& line : lines) {
    for (const Command& command : commandsOf(line)) apply(command, settings);
  }
  // Lines are counted, not commands: a bare "AT" with its CR counts as one.
  return static_cast<int>(lines.size());
}

namespace {

// Any code not in the table is CONNECT at a rate.
Result resultOfCode(int code) {
  for (const ResultCode& entry : kResultCodes) {
    if (entry.code == code) return entry.result;
  }
  return Result::Connect;
}

Result resultOfText(std::string_view text) {
  if (text == kNoDialtone) return Result::NoDialTone;
  // The space keeps "CONNECTING" out; a bare "CONNECT" is found in the table.
  if (text.starts_with("CONNECT ")) return Result::Connect;
  for (const ResultCode& entry : kResultCodes) {
    if (entry.text == text) return entry.result;
  }
  return Result::Other;
}

}  // namespace

Result resultOf(std::string_view line, bool numeric) {
  std::string text;
  for (char ch : line) text += upper(ch);
  const std::size_t first = text.find_first_not_of(' ');
  // An empty or blank line has to leave here, since the digit test below holds for an empty text
  // and stoi would throw on it.
  if (first == std::string::npos) return Result::Other;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (std::all_of(text.begin(), text.end(), isDigit)) {
    // Three digits at most keep stoi in range and longer numbers out: with numeric results "2" is
    // a ring and "5" a connection, but "2400" is Other.
    return numeric && text.size() <= 3 ? resultOfCode(std::stoi(text)) : Result::Other;
  }
  return resultOfText(text);
}

}  // namespace modem::hayes
