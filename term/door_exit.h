// The ERRORLEVELs the door ends with, and the way a run ends: exitDoor
// throws DoorExit, caught once in DoorRun::run, which returns the
// ERRORLEVEL to main (or to a test); files close and the terminal is given
// back by destructors on the way out. It sits with the line input, the
// lowest part of the door that ends a run (lost carrier, inactivity).
#pragma once

namespace term {

namespace errorLevel {
constexpr int kVerified = 0;
constexpr int kFileMissing = 1;
constexpr int kNotVerified = 2;  // no connection, or three wrong passwords
constexpr int kNoSysopName = 3;
constexpr int kDuplicateNumber = 4;
constexpr int kCallerAborted = 5;
constexpr int kNoFossil = 6;
constexpr int kLongDistanceRefused = 7;
constexpr int kInactivity = 8;
constexpr int kCarrierLost = 9;
constexpr int kVoiceAnswer = 10;
constexpr int kBadNumber = 11;
constexpr int kTooManyArguments = 13;
constexpr int kTwit = 14;
}  // namespace errorLevel

struct DoorExit {
  int errorLevel;
};

[[noreturn]] inline void exitDoor(int errorLevel) {
  throw DoorExit{errorLevel};
}

}  // namespace term
