// The machine's idler against a virtual clock and stand-in sources whose
// descriptors are pipes: it returns on news (a byte, a key, a carrier
// change all make a descriptor readable), at the deadline and not before,
// at a source's own time, and on a signal a source allows; and it does not
// return again for news already taken; and a console program's keyboard.
#include "platform/idler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/stdin_keys.h"

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A source with a pipe: the test writes, the source takes what came.
class PipeSource : public WaitSource {
 public:
  PipeSource() { EXPECT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0); }
  ~PipeSource() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  void send() { ASSERT_EQ(::write(pipe_[1], "x", 1), 1); }

  void prepareWait(WaitSet& set) override {
    set.watch(pipe_[0], POLLIN);
    if (wakeAt) set.wakeAt(*wakeAt);
    if (allowed) set.allowSignal(*allowed);
  }
  void afterWait(const WaitSet& set) override {
    interrupted = set.interrupted();
    if (!set.ready(pipe_[0])) return;
    char taken[16];
    while (::read(pipe_[0], taken, sizeof taken) > 0) ++news;
  }

  std::optional<Steady::time_point> wakeAt;
  std::optional<int> allowed;
  int news = 0;
  bool interrupted = false;

 private:
  int pipe_[2] = {-1, -1};
};

class IdlerTest : public ::testing::Test {
 protected:
  // How long one wait with a deadline ticks from now took.
  Steady::duration idleFor(std::uint64_t ticks) {
    const auto start = Steady::now();
    idler.idleUntil(clock.ticks() + ticks);
    return Steady::now() - start;
  }
  VirtualClock clock;
  PipeSource line, keys;
  RealIdler idler{clock, {&keys, &line}};
};

TEST_F(IdlerTest, ReturnsOnNewsFromAnySource) {
  for (PipeSource* source : {&line, &keys}) {
    std::thread news([source] {
      std::this_thread::sleep_for(milliseconds(50));
      source->send();
    });
    EXPECT_LT(idleFor(200), milliseconds(2000));  // eleven seconds away
    news.join();
    EXPECT_EQ(source->news, 1);
  }
}

TEST_F(IdlerTest, ReturnsAtTheDeadlineAndNotBefore) {
  const auto took = idleFor(2);  // 110 ms
  EXPECT_GE(took, milliseconds(105));
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_LT(idleFor(0), milliseconds(50));  // a deadline reached: at once
}

TEST_F(IdlerTest, NewsTakenDoesNotWakeItAgain) {
  line.send();
  EXPECT_LT(idleFor(200), milliseconds(50));
  EXPECT_GE(idleFor(2), milliseconds(105));
  EXPECT_EQ(line.news, 1);
}

TEST_F(IdlerTest, ReturnsAtASourcesOwnTime) {
  line.wakeAt = Steady::now() + milliseconds(60);
  const auto took = idleFor(200);
  EXPECT_GE(took, milliseconds(55));
  EXPECT_LT(took, milliseconds(1000));
}

// A signal blocked outside the wait (the terminal's resize) ends it.
TEST_F(IdlerTest, ASignalASourceAllowsEndsTheWait) {
  struct sigaction handler {};
  handler.sa_handler = [](int) {};
  sigemptyset(&handler.sa_mask);
  struct sigaction before {};
  sigaction(SIGWINCH, &handler, &before);
  sigset_t resize, mask;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &resize, &mask);
  {
    RealIdler blocked(clock, {&keys});
    keys.allowed = SIGWINCH;
    const pthread_t waiting = pthread_self();
    std::thread resized([waiting] {
      std::this_thread::sleep_for(milliseconds(50));
      pthread_kill(waiting, SIGWINCH);
    });
    const auto start = Steady::now();
    blocked.idleUntil(clock.ticks() + 200);
    resized.join();
    EXPECT_LT(Steady::now() - start, milliseconds(2000));
    EXPECT_TRUE(keys.interrupted);
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGWINCH, &before, nullptr);
}

// A wait with nothing that could end it (no descriptor, no signal, no
// deadline) is a fault; in the sysop's run it is cut to a second, and the
// sysop is told.
TEST_F(IdlerTest, AWaitThatNothingCouldEndIsRefused) {
  RealIdler strict(clock, {});
  EXPECT_THROW(strict.idle(), EndlessWait);
  EXPECT_NO_THROW(strict.idleUntil(clock.ticks()));

  RealIdler bounded(clock, {}, RealIdler::EndlessWaits::bound);
  EXPECT_EQ(bounded.health().why(), "");
  const auto start = Steady::now();
  bounded.idle();
  const auto took = Steady::now() - start;
  EXPECT_GE(took, milliseconds(950));
  EXPECT_LT(took, milliseconds(3000));
  EXPECT_EQ(bounded.health().why(),
            "a wait had no line, key or deadline that could end it; it was cut short after 1 "
            "second");
  EXPECT_NO_THROW(idler.idleUntil(clock.ticks()));
}

// A console program's keyboard (dirscrub's): a key ends the wait, so does
// the deadline; after the end of input every wait gets an Escape.
TEST(StdinKeysIdle, ReturnsOnAKeyAtTheDeadlineAndAfterTheEnd) {
  int typed[2];
  ASSERT_EQ(::pipe2(typed, O_CLOEXEC), 0);
  Keyboard keyboard;
  StdinKeys keys(keyboard, typed[0]);
  RealClock clock;
  auto start = Steady::now();
  keys.idleUntil(clock.ticks() + 2);
  EXPECT_GE(Steady::now() - start, milliseconds(50));
  EXPECT_FALSE(keyboard.keyWaiting());
  ASSERT_EQ(::write(typed[1], "y", 1), 1);
  keys.idle();
  EXPECT_EQ(keyboard.takeKey(), keys::ofChar('y'));
  ::close(typed[1]);
  for (int wait = 0; wait < 2; ++wait) {
    keys.idle();
    EXPECT_EQ(keyboard.takeKey(), keys::kEscape);
  }
  ::close(typed[0]);
}

}  // namespace
}  // namespace platform
