// A file held open by descriptor, closed when the object goes. Reads and
// writes at an offset for the fixed-record files, appends for text files,
// a text file's lines read in blocks, and an advisory lock for the files
// several nodes share. Only regular files are ever opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace platform {

// The system's words for an error, lower case first, to follow a name
// and a colon.
std::string errorText(int error);

// A NUL byte ends a name for the system, so a name holding one names no
// file: every open and create refuses it with this problem.
bool holdsNul(std::string_view path);
inline constexpr const char* kNulInName = "the name holds a NUL byte, so it names no file";

// Why a write failed at a file-size limit (a ulimit -f the BBS set): the
// door takes it as a full disk, and tells the sysop which limit it was.
inline constexpr const char* kFileSizeLimitReached =
    "file too large: the file-size limit (ulimit -f) is reached, taken as a full disk";

class File {
 public:
  // Append opens an existing file only, for reading too (the end of its
  // last line): a new text file is made whole by createWith. CreateNew
  // makes a file that is not there yet.
  enum class Mode { Read, ReadWrite, ReadWriteCreate, Append, CreateNew };

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  // Why an open, create or write failed is told in words for the sysop:
  // the system's error text ("permission denied"), or what the name is
  // when it is no regular file ("a FIFO, not a regular file").

  // Opens the Linux path; fails when it cannot be opened or is not a
  // regular file. The open never waits: a FIFO or a device is refused at
  // once.
  Outcome open(const std::string& path, Mode mode);
  // Creates the file holding content, all at once: nobody ever sees it
  // empty or half written. Fails when the file exists already (or cannot
  // be made). Leaves this object closed.
  Outcome createWith(const std::string& path, std::string_view content);
  bool isOpen() const { return fd_ >= 0; }
  void close();
  // The last open failed because the name does not exist.
  bool notFound() const { return notFound_; }

  std::int64_t size() const;
  // Reads up to count bytes at offset into buffer; returns what was read.
  std::size_t readInto(std::int64_t offset, void* buffer, std::size_t count) const;
  // Reads up to count bytes at offset; returns what was read.
  std::vector<std::uint8_t> readAt(std::int64_t offset, std::size_t count) const;
  // Writes all of count bytes at offset. A write that stops part-way (a
  // full disk, a file-size limit) cuts the file back to the length it had,
  // so it never ends in part of a record or a line.
  Outcome writeAt(std::int64_t offset, const void* data, std::size_t count);
  // Writes all of data at the end of the file, the same way.
  Outcome append(std::string_view data);
  // What must come before a line appended at the end now so that it
  // stands on a line of its own: nothing in an empty file or after an LF,
  // an LF after a lone CR (which then stays the end of the last line), a
  // CR LF after anything else (a last line an editor or a cut write left
  // without its ending). Never an empty line: in some files one means
  // something.
  std::string_view lineBreakBeforeAppend() const;
  // Tells the system that count bytes at offset will not be read again, so
  // the memory that holds them can take what is written next. The file
  // itself does not change.
  void dropCached(std::int64_t offset, std::size_t count);
  // Whether the name still leads to the file this object holds open, and
  // not to one put in its place since.
  bool sameFileAs(const std::string& path) const;
  // The descriptor, for the few system calls this class does not offer.
  int descriptor() const { return fd_; }
  // The whole file from the start.
  std::string readAll() const;

  // An exclusive advisory lock, held until unlock or close.
  void lock();
  void unlock();
  // The lock on the file the name leads to now: when another file was put
  // in this one's place (FileReplacement) before the lock was had, that one
  // is opened in mode and locked instead. Fails when it cannot be opened.
  Outcome lockCurrent(const std::string& path, Mode mode);

 private:
  Outcome writeAll(std::int64_t offset, const void* data, std::size_t count);
  void cutBackTo(std::int64_t length);
  // The open's descriptor checked: a regular file, blocking from now on.
  Outcome checkOpened();

  int fd_ = -1;
  bool notFound_ = false;
};

// Splits text into lines ended by CR LF (a lone LF ends a line too); the
// last line may lack its ending.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace platform
