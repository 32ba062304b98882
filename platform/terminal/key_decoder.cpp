#include "platform/terminal/key_decoder.h"

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 27;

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

}  // namespace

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

}  // namespace platform
