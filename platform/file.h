// A file held open by descriptor, closed when the object goes. Reads and
// writes at an offset for the fixed-record files, appends for text files,
// and an advisory lock for the files several nodes share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class File {
 public:
  enum class Mode { Read, ReadWrite, ReadWriteCreate, Append };

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  // Opens the Linux path; false when it cannot be opened.
  bool open(const std::string& path, Mode mode);
  // Creates the file holding content, all at once: nobody ever sees it
  // empty or half written. False when the file exists already (or cannot
  // be made). Leaves this object closed.
  bool createWith(const std::string& path, std::string_view content);
  bool isOpen() const { return fd_ >= 0; }
  void close();

  std::int64_t size() const;
  // Reads up to count bytes at offset; returns what was read.
  std::vector<std::uint8_t> readAt(std::int64_t offset, std::size_t count) const;
  bool writeAt(std::int64_t offset, const void* data, std::size_t count);
  // Writes all of data at the end of the file.
  bool append(std::string_view data);
  // The whole file from the start.
  std::string readAll() const;

  // An exclusive advisory lock, held until unlock or close.
  void lock();
  void unlock();

 private:
  int fd_ = -1;
};

// Splits text into lines ended by CR LF (a lone LF ends a line too); the
// last line may lack its ending.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace platform
