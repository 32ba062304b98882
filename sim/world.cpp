/*
 * Runs a visit on virtual time: idling picks the next tick with news and advances the clock, whose
 * callback lets the modem and the scripted sysop act. The FOSSIL driver reaches the same modem
 * whatever the port, behind a recorder that notes the platform's requests. The script reads the
 * visible screen, so what is shown there decides when the next keys come.
 */
#include "sim/world.h"

#include <algorithm>

namespace sim {
namespace {

// The factory hands the FOSSIL driver the world's modem, which outlives it.
class LineProxy : public platform::SerialLine {
 public:
  explicit LineProxy(platform::SerialLine& line) : line_(line) {}
  platform::Outcome open() override { return line_.open(); }
  void close() override { line_.close(); }
  void setRate(std::uint32_t rate) override { line_.setRate(rate); }
  std::uint32_t knownRate() override { return line_.knownRate(); }
  void setDtr(bool raised) override { line_.setDtr(raised); }
  bool carrier() override { return line_.carrier(); }
  bool ringIndicated() override { return line_.ringIndicated(); }
  bool offer(std::uint8_t byte) override { return line_.offer(byte); }
  bool transmitterEmpty() override { return line_.transmitterEmpty(); }
  std::size_t backlog() override { return line_.backlog(); }
  std::optional<std::uint8_t> peek() override { return line_.peek(); }
  std::optional<std::uint8_t> receive() override { return line_.receive(); }
  void purgeInput() override { line_.purgeInput(); }
  void giveUp(const std::string& why) override { line_.giveUp(why); }
  bool gone() const override { return line_.gone(); }
  platform::Outcome health() const override { return line_.health(); }

 private:
  platform::SerialLine& line_;
};

}  // namespace

// Noted after the inner driver returns, so the entry has its answer and the tick at which the call
// ended.
std::uint16_t RecordingFossil::call(std::uint16_t ax, std::uint16_t dx) {
  std::uint16_t answer = inner_.call(ax, dx);
  requests_.push_back({ax, dx, answer, clock_.ticks()});
  return answer;
}

World::World(platform::DateTime start)
    : clock(start),
      files(environment),
      lineFossil_([this](int) { return std::make_unique<LineProxy>(modem); }, keyboard, screen,
                  clock),
      recorder_(lineFossil_, clock),
      platform_{clock, screen, keyboard, recorder_, files, environment, *this, *this} {
  modem.setOnline(true);
  clock.setOnAdvance([this] { react(); });
}

void World::idleUntil(std::uint64_t deadline) {
  waits_.clear();
  lineFossil_.prepareWait(waits_);
  const std::uint64_t now = clock.ticks();
  std::uint64_t until =
      std::min({deadline, waits_.earliestTick(), nextChange().value_or(deadline)});
  // At tick 100, with a deadline of 140 and a byte due at 107, this moves 7 ticks. A deadline
  // already past would wrap in the unsigned subtraction, so the clock moves one tick instead.
  clock.advance(until > now && until != kNoDeadline ? until - now : 1);
  lineFossil_.afterWait(waits_);
}

std::optional<std::uint64_t> World::nextChange() const {
  if (!sysopKeys_.empty() || sysopStepDue()) return clock.ticks() + 1;
  return modem.nextChange();
}

bool World::sysopStepDue() const {
  if (sysopStep_ >= sysop_.size()) return false;
  const SysopStep& step = sysop_[sysopStep_];
  // An empty onScreen matches at once. Both idling and react() ask, so when may run several times
  // for one step.
  return screenText().find(step.onScreen) != std::string::npos && (!step.when || step.when());
}

void World::react() {
  modem.tick();
  if (!sysopKeys_.empty()) {
    keyboard.press(sysopKeys_.front());
    sysopKeys_.pop_front();
    return;
  }
  if (!sysopStepDue()) return;
  const SysopStep& step = sysop_[sysopStep_];
  // Counted as taken before look runs, so a clock advance inside look cannot take it again.
  ++sysopStep_;
  if (step.look) step.look();
  sysopKeys_.assign(step.keys.begin(), step.keys.end());
  // The second pass presses the first key in the tick that took the step.
  if (!sysopKeys_.empty()) react();
}

std::string World::screenText() const {
  std::string text;
  int page = screen.visiblePage();
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    for (int col = 1; col <= platform::TextScreen::kCols; ++col) {
      text += static_cast<char>(screen.cell(page, row, col).ch);
    }
    text += '\n';
  }
  return text;
}

std::string World::localOutput() const {
  std::string text;
  for (const FossilRequest& request : recorder_.requests()) {
    // The high byte is the function, the low byte the character: 0x1541 adds an A.
    if (request.ax >> 8 == 0x15) text += static_cast<char>(request.ax & 0xFF);
  }
  return text;
}

bool World::runInterpreter(const std::string& dosName) {
  // Refused before anything is noted: shellRuns() is unchanged and the hook does not run.
  if (headless_) return false;
  shellRuns_.push_back(dosName);
  if (onShell_) onShell_();
  return true;
}

}  // namespace sim
