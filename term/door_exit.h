// The ERRORLEVELs the door ends with, and the one way a run ends from
// inside a wait. The door's steps return their endings; these endings
// cannot, as they arise deep inside the line input and the waits that
// serve the hot keys: carrier lost, inactivity, and the sysop's F10 (the
// twit, served wherever a wait polls the keys). exitDoor throws DoorExit,
// caught once in DoorRun::run, which ends the run with its ERRORLEVEL as
// for a returned ending; files close and the terminal is given back by
// destructors on the way out. It sits with the line input, the lowest
// part of the door that ends a run.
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
