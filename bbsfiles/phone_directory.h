// The phone directory: one 60-byte record for every number the door has
// verified, no header. Several nodes may share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_numbers.h"
#include "platform/file.h"

namespace bbsfiles {

// Removes every "-", then every "(", then every ")"; blanks stay.
std::string stripPhonePunctuation(std::string text);

// The same removal on a record's 12-character number field in place, the
// rest filled with blanks; true when the field changed. Builds nothing, so
// a whole directory can go through it quickly.
bool stripNumberField(std::uint8_t* field);

// stripNumberField on the number of every whole record of a block of the
// directory, bytes long (a partial record at its end is left alone); true
// when any field changed.
bool stripNumberFields(std::uint8_t* records, std::size_t bytes);

class PhoneDirRecord {
 public:
  static constexpr std::size_t kSize = 60;
  static constexpr std::size_t kNumberWidth = 12;

  // The record for a verified caller: the number blank-filled (or cut) to
  // 12, the caller's name field byte for byte, "MM-DD-YY", the caller's
  // record number, and reserved 0.
  static PhoneDirRecord prepare(const std::string& number, const ExitInfoRecord& caller,
                                const std::string& dateAdded);

  std::string phoneNumber() const;  // the 12-character field, blanks included
  void setPhoneNumber(const std::string& number);
  std::array<std::uint8_t, kSize>& bytes() { return bytes_; }
  const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// The directory file, held open from the duplicate scan to the store.
class PhoneDirectory {
 public:
  enum class Store { Stored, Duplicate, Failed };
  // Records the scan reads in one go: about 256 KiB, which the processor's
  // cache still holds when the records are looked at.
  static constexpr std::size_t kScanBlock = 4369;

  // Opens the file at the Linux path, creating it empty when missing;
  // fails when it cannot be opened or made.
  platform::Outcome open(const std::string& path);
  bool opened() const { return file_.isOpen(); }
  // Whether the number of a whole record, read by its digits in the
  // chosen line's plan, denotes the chosen line. Reads the file in large
  // blocks and reads as numbers only the records whose digits end in the
  // chosen number's last four (NumberTail). The file stays open.
  bool scan(const ChosenLine& chosen);
  // Under the file's lock, so that two nodes never store one number:
  // Duplicate when a record added since the scan holds a duplicate of
  // chosen, and nothing is written; otherwise the record goes after the
  // last whole record, in place of a partial one at the end. Failed when
  // it could not be written whole, with why; the file is then as it was.
  // Closes the file.
  platform::Reported<Store> store(const PhoneDirRecord& record, const ChosenLine& chosen);
  // How many bytes of a partial record at the end the last store
  // replaced; 0 when the file held whole records only.
  std::size_t replacedTail() const { return partialTail_; }
  void close() { file_.close(); }

 private:
  // Whether a record from byte offset from on holds a duplicate; notes
  // how far the file was read.
  bool findDuplicate(std::int64_t from, const ChosenLine& chosen);
  platform::Outcome writeAtLastBoundary(const PhoneDirRecord& record);

  platform::File file_;
  std::string path_;
  std::int64_t scannedTo_ = 0;
  std::size_t partialTail_ = 0;
};

}  // namespace bbsfiles
