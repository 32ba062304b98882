// What every polling loop of the door does between two of its steps: look
// for the sysop's hot keys. The door installs the real one; lower layers
// only call it.
#pragma once

namespace util {

class StepHook {
 public:
  virtual ~StepHook() = default;
  virtual void betweenSteps() = 0;
};

class NoStepHook : public StepHook {
 public:
  void betweenSteps() override {}
};

}  // namespace util
