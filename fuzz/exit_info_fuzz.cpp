// EXITINFO.BBS of any size, read and written back the way the door does:
// a file whose size tells no layout (too short for a record, or between
// the two layouts) is refused and left alone; the record as
// read goes back byte for byte; and after an upgrade or a twit only the
// fields written (security level, time limit, flag sets, data phone)
// change, each holding its new value at the offsets of the file's layout,
// while the file keeps its size.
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
#include "platform/file.h"

namespace {

using platform::File;

struct Span {
  std::size_t offset;
  std::size_t width;
};

// Where the fields the door writes lie in one layout, as RemoteAccess
// documents them, and the sizes of the files read in it.
struct Layout {
  const char* name;
  std::size_t fileSize;  // the size the input may give the file; 0: its own
  std::size_t smallest;
  std::size_t largest;
  Span securityLevel;
  Span timeLimit;
  Span flagSets;
  Span dataPhone;  // the length byte and the area
};

constexpr std::array kLayouts = {
    Layout{"RemoteAccess 1.x", 0, 476, 1024, {373, 2}, {435, 2}, {361, 4}, {319, 1 + 12}},
    Layout{"RemoteAccess 2.x", 2363, 2363, SIZE_MAX, {691, 2}, {1293, 2}, {677, 4}, {628, 1 + 15}},
};

// The layout a file of that size is read in; none where it is refused.
const Layout* layoutOf(std::size_t fileSize) {
  for (const Layout& layout : kLayouts) {
    if (fileSize >= layout.smallest && fileSize <= layout.largest) return &layout;
  }
  return nullptr;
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

void place(std::string& file, Span span, const std::string& bytes) {
  fuzz::require(bytes.size() == span.width && span.offset + span.width <= file.size(),
                "the field's bytes fill its span inside the file");
  file.replace(span.offset, span.width, bytes);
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
void readTexts(const bbsfiles::ExitInfoRecord& record, const Layout& layout) {
  const std::size_t phoneWidth = layout.dataPhone.width - 1;
  fuzz::require(record.userName().size() <= 35, "the user name fits its area");
  fuzz::require(record.location().size() <= 25, "the location fits its area");
  fuzz::require(record.password().size() <= 15, "the password fits its area");
  fuzz::require(record.dataPhone().size() <= phoneWidth, "the data phone fits its area");
  fuzz::require(record.homePhone().size() <= phoneWidth, "the home phone fits its area");
}

bool readRecord(const std::string& path, bbsfiles::ExitInfoRecord& record) {
  return bbsfiles::readExitInfo(fuzz::opened(path, File::Mode::Read), record);
}

void writeRecord(const std::string& path, const bbsfiles::ExitInfoRecord& record) {
  fuzz::require(bbsfiles::writeExitInfo(path, record).done(), "the record is written");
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
  if (!readRecord(path, record)) {
    fuzz::require(layoutOf(file.size()) == nullptr, "a file of a layout's size is read");
    fuzz::require(record == bbsfiles::ExitInfoRecord(), "a record refused leaves the record alone");
    fuzz::require(fuzz::fileContent(path) == file, "a record refused leaves the file alone");
    return 0;
  }
  fuzz::require(layoutOf(file.size()) != nullptr, "a file of no layout's size is refused");
  const Layout& layout = *layoutOf(file.size());
  fuzz::require(record.remoteAccess2() == (layout.fileSize != 0), "the size tells the layout");
  readTexts(record, layout);
  writeRecord(path, record);
  fuzz::require(fuzz::fileContent(path) == file, "the record as read goes back byte for byte");

  applyTo(upgrade, record);
  writeRecord(path, record);
  fuzz::require(fuzz::fileContent(path) == upgraded(file, layout, upgrade),
                "only the fields written change, and the file keeps its size");

  bbsfiles::ExitInfoRecord again;
  fuzz::require(readRecord(path, again) && again == record,
                "the upgraded record reads back as it was written");
  return 0;
}
