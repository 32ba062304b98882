// A whole visit taken from a fuzz input: the settings of ts.cfg (each
// within what a sysop might set), the caller's EXITINFO.BBS in either
// layout, the phone directory, the bad-number file, the modem's answer to
// each dial, a sysop's hot key, and the caller's answers at the prompts
// (bytes 0 to 255, Telnet IAC sequences, a hang-up, a line that freezes).
//
// Input, in this order (what is used up reads as zeros):
//   switches A: bit 0 the 2.x layout, 1 HITANYKEY YES, 2 DISPLAY DIRECT,
//     3 SECLEVEL, 4 LOGSTYLE FD, 5 YOURCODELD NOSTRIP, 6 LONGDISTANCE
//     NOLDCALL, 7 SLOWMODEM OFF;
//   switches B: bits 0-1 EDITPHONE 0, 1, 2 or none; 2-3 QUICKPHONE
//     DATAPHONE, HOMEPHONE, both, or DATAPHONE and the literal; 4 USERDIR;
//     5 BADNUMBER; 6 LDSTART and LDSTOP; 7 TIMELIMIT;
//   switches C: bits 0-1 how many AREACODEs; 2 MODEMRESET ATZ (else
//     NOATZ); 3-4 MODEMSUFFIX none, W, ; or ,; 5 the goodbye files
//     missing; 6-7 the caller's speed;
//   switches D: bits 0-2 a file fault (FileFault); 3 a local caller (speed
//     0, who answers at the local keyboard); 4-5 the command tail: none,
//     "TS.CFG", two words, or a configuration file that is missing; 6 no
//     SYSOPNAME; 7 the record another node stores holds the caller's data
//     phone (else twelve bytes of the input);
//   USERTIMEOUT and MODEMTIMEOUT (a byte each, seconds % 21); a byte with
//   WAITTIME (bits 0-1) and MAXATTEMPTS (the rest % 5); SECLEVEL,
//   TIMELIMIT (two bytes each, % 32768); LDSTART, LDSTOP (two bytes each,
//   % 2400); per flag set a byte of bits set and one of bits cleared
//   (both 0: no pattern);
//   the dial answers: a count byte (% 8), then a byte (% 6) each;
//   the record: a byte of extra bytes after a 1.x record (% 64; 255: a
//   file too short), the caller's security level (two bytes), then name,
//   password, data phone, home phone and the QUICKPHONE literal, each a
//   length byte and that many bytes;
//   the directory: a count byte (% 5), then 12 bytes of number field each;
//   the file fault's details: two bytes with the file-size limit (% 2048),
//   a byte choosing the screen text at which the directory changes, and
//   12 bytes of the number field another node stores;
//   the bad-number file: a length byte and its bytes;
//   the sysop: a byte choosing the hot key (% 16: 1 F1, 2 F2, 3 F10, any
//   other none) and a byte choosing the screen text it is pressed at;
//   then the caller's steps to the end: a byte choosing the prompt, a
//   byte choosing the kind of answer, and for the kinds that type bytes a
//   length byte (% 24) and the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "sim/visit.h"

namespace fuzz {

// What goes wrong with the files of a visit.
enum class FileFault {
  None,
  ExitInfoMissing,
  UserDirUnopenable,    // in a folder that does not exist
  BadNumberUnopenable,  // a folder
  LogUnwritable,        // in a folder that does not exist
  DiskFull,             // no file may grow beyond the size limit
  DirectoryConverted,   // dirscrub puts a converted copy in its place
  StoredMeanwhile,      // another node stores a record
};

// Whether the directory's change was made during the visit (its screen
// text may never come, or the directory not be there yet).
struct DirectoryChange {
  bool happened = false;
};

// The directory as dirscrub converts it: every whole record's number field
// without "-", "(" and ")".
std::string convertedDirectory(std::string directory);

struct VisitScenario {
  std::string commandTail;
  bool localCaller = false;
  FileFault fault = FileFault::None;
  std::uint64_t sizeLimit = 0;  // with DiskFull
  std::string changeScreen;     // the screen text the directory changes at
  std::string storedMeanwhile;  // the record another node stores
  std::vector<std::string> config;
  std::string exitInfo;
  std::string directory;
  std::string badNumbers;
  bool goodbyeFiles = true;
  std::vector<sim::DialOutcome> dials;
  std::vector<sim::CallerStep> callerSteps;
  std::vector<sim::SysopStep> sysopSteps;
  // Bytes the caller types in all: each answer the door waits for takes
  // at least one of them, or ends the run.
  std::size_t typedBytes = 0;
};

VisitScenario takeVisitScenario(Input& in);
// Writes the scenario's files into the visit's directory and hands the
// world its scripts; change tells of the directory's change, once made.
void setUp(const VisitScenario& scenario, sim::Visit& visit, DirectoryChange& change);

}  // namespace fuzz
