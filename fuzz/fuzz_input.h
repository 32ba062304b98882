// What the fuzz targets share: the input taken apart into the few values
// and the file a target needs, a scratch directory for the files handed to
// the door's readers, and the check that turns a broken promise into a
// finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace fuzz {

// Reads an input from the front; what is used up reads as zeros and empty
// texts, so every input is a valid one.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte();
  std::uint16_t word();  // little-endian
  // The text up to the next LF, which is dropped, or to the end.
  std::string line();
  // The next count bytes, or what is left.
  std::string take(std::size_t count);
  std::string rest();

 private:
  std::string_view rest_;
};

// The path of a file in the process's scratch directory (removed when the
// fuzzer ends), holding content or, with exists false, absent.
std::string scratchFile(std::string_view name, std::string_view content, bool exists = true);
bool fileExists(const std::string& path);
std::string fileContent(const std::string& path);
// The file opened in that mode; one that does not open is a finding.
platform::File opened(const std::string& path, platform::File::Mode mode);

// Ends the run with a finding when the promise does not hold.
void require(bool holds, const char* promise);

}  // namespace fuzz
