// Everything the door gets from the machine, handed to a run as one
// object: the clock, the local screen and keyboard, the FOSSIL driver, DOS
// file names, the environment, the command interpreter, and idling.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/fossil_driver.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace platform {

// Gives the processor back after a polling pass that found nothing: blocks
// until the line or the keyboard has something to say, or a few
// milliseconds pass.
class Idler {
 public:
  virtual ~Idler() = default;
  virtual void idle() = 0;
};

// Runs the command interpreter as a child program and waits for it.
class Shell {
 public:
  virtual ~Shell() = default;
  // An empty name runs $SHELL, or /bin/sh. False when nothing could run
  // (for example with no terminal to hand to it).
  virtual bool runInterpreter(const std::string& dosName) = 0;
};

struct Platform {
  Clock& clock;
  TextScreen& screen;
  Keyboard& keyboard;
  FossilDriver& fossil;
  DosFiles& files;
  const Environment& environment;
  Shell& shell;
  Idler& idler;
};

}  // namespace platform
