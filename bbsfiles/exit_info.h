// The caller record of EXITINFO.BBS, held whole so that every byte the door
// does not name goes back as read. RemoteAccess writes it in one of two
// layouts, told apart by the file's size: a file of 2363 bytes or more
// holds the 2.x record in its first 2363 (a writer may pad or append); one
// of 476 to 1024 bytes holds the 1.x record in its first 476. A size in
// between is more likely a 2.x record cut short than a 1.x one with
// something after it, and is refused rather than read by the wrong
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/outcome.h"

namespace bbsfiles {

// Where a layout keeps the fields the door uses: offsets from the start
// of the file, strings as a length byte and a fixed area.
struct ExitInfoLayout {
  std::size_t size;  // the bytes read and written back
  std::size_t userName;
  std::size_t location;
  std::size_t password;  // the plain password, 15 characters
  std::size_t dataPhone;
  std::size_t homePhone;
  std::size_t phoneWidth;
  std::size_t flagSets;  // A, B, C, D
  std::size_t securityLevel;
  std::size_t timeLimit;
  std::size_t userRecordNumber;
};

inline constexpr ExitInfoLayout kRemoteAccess1{476, 241, 277, 303, 319, 332,
                                               12,  361, 373, 435, 445};
// RemoteAccess 2.0x keeps only a CRC of the password and leaves the plain
// field empty; 2.5x and later fill it.
inline constexpr ExitInfoLayout kRemoteAccess2{2363, 241, 277, 1210, 628, 644,
                                               15,   677, 691, 1293, 1299};

// The largest file read as a 1.x record.
inline constexpr std::int64_t kLargestRemoteAccess1File = 1024;

// The layout of a file of that many bytes; none for a size whose layout
// cannot be told for sure (readableSize says why).
const ExitInfoLayout* layoutForSize(std::int64_t size);
// Done when layoutForSize gives a layout for a file of that size;
// otherwise why it is refused ("holds 2000 bytes, ..."), for the sysop.
platform::Outcome readableSize(std::int64_t size);

class ExitInfoRecord {
 public:
  static constexpr std::size_t kMinSize = 476;
  static constexpr std::size_t kNameWidth = 35;

  explicit ExitInfoRecord(const ExitInfoLayout& layout = kRemoteAccess1)
      : layout_(&layout), bytes_(layout.size) {}

  const ExitInfoLayout& layout() const { return *layout_; }
  bool remoteAccess2() const { return layout_ == &kRemoteAccess2; }

  std::uint16_t baudRate() const { return word(0); }
  std::string userName() const { return text(layout_->userName, kNameWidth); }
  std::string location() const { return text(layout_->location, 25); }
  std::string password() const { return text(layout_->password, 15); }
  std::string dataPhone() const { return text(layout_->dataPhone, layout_->phoneWidth); }
  std::string homePhone() const { return text(layout_->homePhone, layout_->phoneWidth); }
  std::uint8_t flagSet(int set) const { return bytes_[layout_->flagSets + set]; }
  std::uint16_t securityLevel() const { return word(layout_->securityLevel); }
  std::uint16_t timeLimit() const { return word(layout_->timeLimit); }
  std::int16_t userRecordNumber() const {
    return static_cast<std::int16_t>(word(layout_->userRecordNumber));
  }
  // The user name's length byte and its 35-character area, as stored.
  std::uint8_t userNameLength() const { return bytes_[layout_->userName]; }
  const std::uint8_t* userNameArea() const { return &bytes_[layout_->userName + 1]; }

  void setBaudRate(std::uint16_t rate) { setWord(0, rate); }
  void setUserName(const std::string& name) { setText(layout_->userName, kNameWidth, name); }
  void setLocation(const std::string& place) { setText(layout_->location, 25, place); }
  void setPassword(const std::string& password) { setText(layout_->password, 15, password); }
  // At most the area's characters are kept (12, or 15 in the 2.x layout);
  // the length byte never exceeds the area.
  void setDataPhone(const std::string& phone) {
    setText(layout_->dataPhone, layout_->phoneWidth, phone);
  }
  void setHomePhone(const std::string& phone) {
    setText(layout_->homePhone, layout_->phoneWidth, phone);
  }
  void setFlagSet(int set, std::uint8_t value) { bytes_[layout_->flagSets + set] = value; }
  void setSecurityLevel(std::uint16_t level) { setWord(layout_->securityLevel, level); }
  void setTimeLimit(std::uint16_t limit) { setWord(layout_->timeLimit, limit); }
  void setUserRecordNumber(std::int16_t number) {
    setWord(layout_->userRecordNumber, static_cast<std::uint16_t>(number));
  }

  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  bool operator==(const ExitInfoRecord& other) const {
    return layout_ == other.layout_ && bytes_ == other.bytes_;
  }

 private:
  std::uint16_t word(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  void setWord(std::size_t at, std::uint16_t value) {
    bytes_[at] = value & 0xFF;
    bytes_[at + 1] = value >> 8;
  }
  // A length byte and an area; a length above the area gives the whole area.
  std::string text(std::size_t at, std::size_t width) const;
  // The text at the start of the area, blanks after it, the length byte set.
  void setText(std::size_t at, std::size_t width, const std::string& value);

  const ExitInfoLayout* layout_;
  std::vector<std::uint8_t> bytes_;
};

// Reads the record from the open file in the layout its size tells. False,
// leaving the record as it was, when its size tells none.
bool readExitInfo(const platform::File& file, ExitInfoRecord& record);
// Replaces the file at the Linux path whole: the record followed by the
// file's bytes after it, as they are now, go into a new file beside it,
// which is flushed and renamed over it with its permissions (and owner,
// where the system allows), so a stop at any moment leaves the old record
// or the new one. Never shortens or lengthens the file. When it could
// not, the old file is as it was.
platform::Outcome writeExitInfo(const std::string& path, const ExitInfoRecord& record);
// Whether writeExitInfo can replace the file at the path now, found
// before anyone is called: not when the file cannot be opened for
// writing, or its directory takes no new file.
platform::Outcome canReplaceExitInfo(const std::string& path);

}  // namespace bbsfiles
