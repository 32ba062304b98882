// EXITINFO.BBS of any size, read and written back the way the door does:
// the record as read goes back byte for byte, and after an upgrade or a
// twit only the fields written (security level, time limit, flag sets,
// data phone) change, each holding its new value, while the file keeps its
// size.
//
// Input: a byte choosing the layout whose size the file is given (or none),
// a byte choosing the fields to write, the new security level and time
// limit (two bytes each, little-endian), the four flag bytes, the new data
// phone up to LF, then the file's bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbsfiles/exit_info.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Span {
  std::size_t offset;
  std::size_t width;
};

// Where the fields the door writes lie in one layout of the file. A layout
// that the file's size marks names that size; the one every other size
// reads as names 0.
struct Layout {
  const char* name;
  std::size_t fileSize;
  Span securityLevel;
  Span timeLimit;
  Span flagSets;
  Span dataPhone;  // the length byte and the area
};

constexpr std::array kLayouts = {
    Layout{"RemoteAccess 1.x", 0, {373, 2}, {435, 2}, {361, 4}, {319, 1 + 12}},
};

const Layout& layoutOf(std::size_t fileSize) {
  for (const Layout& layout : kLayouts) {
    if (layout.fileSize == fileSize) return layout;
  }
  for (const Layout& layout : kLayouts) {
    if (layout.fileSize == 0) return layout;
  }
  return kLayouts.front();
}

enum Field : std::uint8_t {
  kSecurityLevel = 1,
  kTimeLimit = 2,
  kFlagSets = 4,
  kDataPhone = 8,
};

struct Upgrade {
  std::uint8_t fields = 0;
  std::uint16_t securityLevel = 0;
  std::uint16_t timeLimit = 0;
  std::array<std::uint8_t, 4> flagSets{};
  std::string dataPhone;
};

Upgrade takeUpgrade(fuzz::Input& in) {
  Upgrade upgrade;
  upgrade.fields = in.byte();
  upgrade.securityLevel = in.word();
  upgrade.timeLimit = in.word();
  for (std::uint8_t& flags : upgrade.flagSets) flags = in.byte();
  upgrade.dataPhone = in.line();
  return upgrade;
}

void applyTo(const Upgrade& upgrade, bbsfiles::ExitInfoRecord& record) {
  if (upgrade.fields & kSecurityLevel) record.setSecurityLevel(upgrade.securityLevel);
  if (upgrade.fields & kTimeLimit) record.setTimeLimit(upgrade.timeLimit);
  if (upgrade.fields & kFlagSets) {
    for (int set = 0; set < 4; ++set) record.setFlagSet(set, upgrade.flagSets[set]);
  }
  if (upgrade.fields & kDataPhone) record.setDataPhone(upgrade.dataPhone);
}

std::string wordBytes(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A string field as stored: the length byte, the text, blanks to the end
// of the area; a longer text keeps what fits.
std::string textBytes(const std::string& text, std::size_t areaWidth) {
  std::string area = text.substr(0, areaWidth);
  std::string bytes(1, static_cast<char>(area.size()));
  area.resize(areaWidth, ' ');
  return bytes + area;
}

// Puts bytes at the span, as far as the file reaches.
void place(std::string& file, Span span, const std::string& bytes) {
  fuzz::require(bytes.size() == span.width, "the field's bytes fill its span");
  for (std::size_t i = 0; i < span.width && span.offset + i < file.size(); ++i) {
    file[span.offset + i] = bytes[i];
  }
}

// The file as it must be after the upgrade was written.
std::string upgraded(std::string file, const Layout& layout, const Upgrade& upgrade) {
  if (upgrade.fields & kSecurityLevel) {
    place(file, layout.securityLevel, wordBytes(upgrade.securityLevel));
  }
  if (upgrade.fields & kTimeLimit) place(file, layout.timeLimit, wordBytes(upgrade.timeLimit));
  if (upgrade.fields & kFlagSets) {
    place(file, layout.flagSets, {upgrade.flagSets.begin(), upgrade.flagSets.end()});
  }
  if (upgrade.fields & kDataPhone) {
    place(file, layout.dataPhone, textBytes(upgrade.dataPhone, layout.dataPhone.width - 1));
  }
  return file;
}

// The texts of the fields the door reads never outgrow their areas.
void readTexts(const bbsfiles::ExitInfoRecord& record) {
  fuzz::require(record.userName().size() <= 35, "the user name fits its area");
  fuzz::require(record.location().size() <= 25, "the location fits its area");
  fuzz::require(record.password().size() <= 15, "the password fits its area");
  fuzz::require(record.dataPhone().size() <= 12, "the data phone fits its area");
  fuzz::require(record.homePhone().size() <= 12, "the home phone fits its area");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const Layout& sized = kLayouts[in.byte() % kLayouts.size()];
  const Upgrade upgrade = takeUpgrade(in);
  std::string file = in.rest();
  if (sized.fileSize != 0) file.resize(sized.fileSize);
  const std::string path = fuzz::scratchFile("EXITINFO.BBS", file);

  bbsfiles::ExitInfoRecord record;
  if (!bbsfiles::readExitInfo(path, record)) {
    fuzz::require(fuzz::fileContent(path) == file, "a record refused leaves the file alone");
    return 0;
  }
  readTexts(record);
  fuzz::require(bbsfiles::writeExitInfo(path, record), "the record read can be written back");
  fuzz::require(fuzz::fileContent(path) == file, "the record as read goes back byte for byte");

  applyTo(upgrade, record);
  fuzz::require(bbsfiles::writeExitInfo(path, record), "the upgraded record can be written");
  fuzz::require(fuzz::fileContent(path) == upgraded(file, layoutOf(file.size()), upgrade),
                "only the fields written change, and the file keeps its size");

  bbsfiles::ExitInfoRecord again;
  fuzz::require(bbsfiles::readExitInfo(path, again), "the upgraded record can be read");
  if (file.size() >= record.bytes().size()) {
    fuzz::require(again == record, "a whole record reads back as it was written");
  }
  return 0;
}
