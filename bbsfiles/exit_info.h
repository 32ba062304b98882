// The caller record of EXITINFO.BBS: the first 476 bytes of the file,
// held whole so that every byte the door does not name goes back as read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bbsfiles {

class ExitInfoRecord {
 public:
  static constexpr std::size_t kSize = 476;

  std::uint16_t baudRate() const { return word(0); }
  std::string userName() const { return text(241, 35); }
  std::string location() const { return text(277, 25); }
  std::string password() const { return text(303, 15); }
  std::string dataPhone() const { return text(319, 12); }
  std::string homePhone() const { return text(332, 12); }
  std::uint8_t flagSet(int set) const { return bytes_[361 + set]; }
  std::uint16_t securityLevel() const { return word(373); }
  std::uint16_t timeLimit() const { return word(435); }
  std::int16_t userRecordNumber() const { return static_cast<std::int16_t>(word(445)); }
  // The user name's length byte and its 35-character area, as stored.
  std::uint8_t userNameLength() const { return bytes_[241]; }
  const std::uint8_t* userNameArea() const { return &bytes_[242]; }

  void setBaudRate(std::uint16_t rate) { setWord(0, rate); }
  void setUserName(const std::string& name) { setText(241, 35, name); }
  void setLocation(const std::string& place) { setText(277, 25, place); }
  void setPassword(const std::string& password) { setText(303, 15, password); }
  // At most 12 characters are kept; the length byte never exceeds 12.
  void setDataPhone(const std::string& phone) { setText(319, 12, phone); }
  void setHomePhone(const std::string& phone) { setText(332, 12, phone); }
  void setFlagSet(int set, std::uint8_t value) { bytes_[361 + set] = value; }
  void setSecurityLevel(std::uint16_t level) { setWord(373, level); }
  void setTimeLimit(std::uint16_t limit) { setWord(435, limit); }
  void setUserRecordNumber(std::int16_t number) {
    setWord(445, static_cast<std::uint16_t>(number));
  }

  std::array<std::uint8_t, kSize>& bytes() { return bytes_; }
  const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
  bool operator==(const ExitInfoRecord&) const = default;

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

  std::array<std::uint8_t, kSize> bytes_{};
};

// Reads the first 476 bytes of the file at the Linux path; a shorter file
// reads as the bytes it has followed by zeros. False when it cannot be
// opened.
bool readExitInfo(const std::string& path, ExitInfoRecord& record);
// Writes the record over the first 476 bytes of an existing file; never
// creates, shortens or lengthens it. False when it cannot be opened.
bool writeExitInfo(const std::string& path, const ExitInfoRecord& record);

}  // namespace bbsfiles
