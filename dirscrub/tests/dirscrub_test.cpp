// The built dirscrub run as a process in a scratch directory: its screen
// texts, what it does to the phone directory, the keys it takes on a pipe
// and on a pseudo-terminal, and that it always ends with exit code 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dirscrub/convert.h"
#include "platform/file.h"
#include "platform/tests/child_process.h"
#include "platform/tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using std::string_literals::operator""s;

const std::string kHeader = "\nDirscrub; v1.00\n\nReading TS.CFG file...\n\n";
const std::string kQuestion =
    "This program will remove these chars from your User Directory:\n - ( ) \n"
    "Hit <ENTER> to convert - Hit <ESC> to Abort.\n";
const std::string kConverted = kHeader + kQuestion + "Conversion Completed!\n\n\n";
const std::string kNotConverted =
    kHeader + kQuestion + "\nThe User Directory was not converted.\nThanks for using Dirscrub.\n";

constexpr auto kDeadline = std::chrono::seconds(10);

// One 60-byte record: the 12-character number field as given, then a name
// field, a date and a record number that the converter must not touch.
std::string record(const std::string& field, const std::string& name) {
  EXPECT_EQ(field.size(), 12u);
  std::string nameArea = name + std::string(35 - name.size(), '\0');
  return field + static_cast<char>(name.size()) + nameArea + "03-14-96" + "\x2a\xe9\0\0"s;
}

// Names a row of a case table in test output.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

struct Outcome {
  int exitCode = -1;  // -1 when ended by a signal
  std::string output;
};

// The settings a sanitizer build of the suite runs under, which the child
// keeps so that its reports count too.
std::vector<std::string> sanitizerSettings() {
  std::vector<std::string> entries;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) entries.push_back(std::string(name) + "=" + value);
  }
  return entries;
}

// The built dirscrub running in dir with a clean environment plus env;
// prepareStdin runs in the child and gives it its standard input.
class DirscrubProcess {
 public:
  DirscrubProcess(const fs::path& dir, const std::vector<std::string>& env,
                  const std::function<void()>& prepareStdin) {
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> entries = sanitizerSettings();
    entries.push_back("PATH=/usr/bin:/bin");
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    child_.emplace([&] {
      prepareStdin();
      dup2(out[1], 1);
      if (chdir(dir.c_str()) != 0) return 127;
      char name[] = "dirscrub";
      char* argv[] = {name, nullptr};
      execve(DIRSCRUB_PATH, argv, envp.data());
      return 127;
    });
    close(out[1]);
    out_ = out[0];
  }
  DirscrubProcess(const DirscrubProcess&) = delete;
  DirscrubProcess& operator=(const DirscrubProcess&) = delete;
  ~DirscrubProcess() {
    child_.reset();
    close(out_);
  }

  pid_t pid() const { return child_->pid(); }
  const std::string& output() const { return output_; }

  // Reads output until it holds text; false when the output ends first or
  // nothing more comes in time.
  bool readUntil(const std::string& text) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (output_.find(text) == std::string::npos) {
      if (readSome(end) <= 0) return false;
    }
    return true;
  }

  // Reads the output to its end and waits for the process; a run that does
  // not end in time is killed and fails.
  Outcome finish() {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    int got = 1;
    while (got > 0) got = readSome(end);
    EXPECT_EQ(got, 0) << "dirscrub did not end; output so far:\n" << output_;
    if (got < 0) child_->signal(SIGKILL);
    return {child_->exitCode(), output_};
  }

 private:
  // Adds what comes before end to output_: the byte count, 0 at the end of
  // the output, -1 when the time is up.
  int readSome(std::chrono::steady_clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd ready{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return -1;
    char buffer[512];
    ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) return 0;
    output_.append(buffer, static_cast<std::size_t>(got));
    return static_cast<int>(got);
  }

  std::optional<ChildProcess> child_;
  int out_ = -1;
  std::string output_;
};

class DirscrubTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  void put(const std::string& name, const std::string& bytes) { dir_.write(name, bytes); }
  std::string get(const std::string& name) { return dir_.read(name); }

  // Runs dirscrub with input waiting on a pipe, closed after it; inChild
  // runs in the child before dirscrub starts.
  Outcome runToTheEnd(
      const std::string& input, const std::vector<std::string>& env = {},
      const std::function<void()>& inChild = [] {}) {
    int in[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    DirscrubProcess process(dir_.path(), env, [&] {
      dup2(in[0], 0);
      inChild();
    });
    close(in[0]);
    return process.finish();
  }
  Outcome run(const std::string& input, const std::vector<std::string>& env = {}) {
    Outcome outcome = runToTheEnd(input, env);
    EXPECT_EQ(outcome.exitCode, 0);
    return outcome;
  }
  // Enter, with no file of dirscrub's allowed to grow beyond limit bytes.
  Outcome runWithFileSizeLimit(rlim_t limit) {
    return runToTheEnd("\r", {}, [limit] {
      rlimit fileSize{limit, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &fileSize);
    });
  }

  platform::testing::TempDir dir_;
};

const std::string kPunctuated =
    record("(555) 123-45", "JOHN SMITH") + record("555-123-4567", "Mary Jones") +
    record("555 1234    ", "A. Blank") + record("5551234567  ", "No Punctuation");
const std::string kScrubbed =
    record("555 12345   ", "JOHN SMITH") + record("5551234567  ", "Mary Jones") +
    record("555 1234    ", "A. Blank") + record("5551234567  ", "No Punctuation");

TEST_F(DirscrubTest, ConvertsEveryNumberAndASecondRunChangesNothing) {
  put("ts.cfg", "SYSOPNAME John\r\nUSERDIR phone.dir\r\nPORT 1\r\n");
  put("phone.dir", kPunctuated);

  EXPECT_EQ(run("\r").output, kConverted);
  EXPECT_EQ(get("phone.dir"), kScrubbed);

  EXPECT_EQ(run("\r").output, kConverted);
  EXPECT_EQ(get("phone.dir"), kScrubbed);
}

struct KeyCase {
  const char* name;
  std::string input;
  bool converts;
};

class DirscrubKeys : public DirscrubTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DirscrubKeys, OnlyEnterConvertsAndOnlyEscStops) {
  put("ts.cfg", "USERDIR phone.dir\r\n");
  put("phone.dir", kPunctuated);
  Outcome outcome = run(GetParam().input);
  EXPECT_EQ(outcome.output, GetParam().converts ? kConverted : kNotConverted);
  EXPECT_EQ(get("phone.dir"), GetParam().converts ? kScrubbed : kPunctuated);
}

INSTANTIATE_TEST_SUITE_P(
    Input, DirscrubKeys,
    ::testing::Values(KeyCase{"CarriageReturn", "\r", true}, KeyCase{"LineFeed", "\n", true},
                      KeyCase{"Esc", "\x1b", false}, KeyCase{"EndOfInput", "", false},
                      KeyCase{"OtherKeysIgnored", "yY nq\x1bOP\x1b[11~\x1b[A\x1b[[A\r", true},
                      KeyCase{"OtherKeysThenEsc", "y\x1b[15~\x1b", false},
                      KeyCase{"EscThenALetterIsEsc", "\x1bx\r", false},
                      KeyCase{"EnterBeforeEsc", "\r\x1b", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct AbortCase {
  const char* name;
  std::string configName;  // empty: no configuration file
  std::string config;
  std::string message;
};

class DirscrubAborts : public DirscrubTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(DirscrubAborts, SaysWhyAndCreatesNothing) {
  const AbortCase& c = GetParam();
  if (!c.configName.empty()) put(c.configName, c.config);
  put("phone.dir", kPunctuated);
  EXPECT_EQ(run("\r").output, kHeader + c.message);
  EXPECT_EQ(get("phone.dir"), kPunctuated);
  EXPECT_FALSE(fs::exists(dir_ / "missing.dir"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DirscrubAborts,
    ::testing::Values(
        AbortCase{"NoConfig", "", "", "\nCould not open TS.CFG - aborting run.\n"},
        AbortCase{"MissingDirectory", "ts.cfg", "USERDIR missing.dir\r\n",
                  "User Directory: missing.dir does not exist.. Aborting Run.\n"},
        AbortCase{"NoUserDirLine", "ts.cfg",
                  "% USERDIR phone.dir\r\nUSERDIR\r\nSYSOPNAME John\r\n userdir phone.dir\r\n",
                  "User Directory:  does not exist.. Aborting Run.\n"},
        AbortCase{"ValueKeepsItsBlanks", "ts.cfg", "USERDIR  phone.dir \r\n",
                  "User Directory:  phone.dir  does not exist.. Aborting Run.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FindCase {
  const char* name;
  std::string configName;
  std::string config;
  std::string directoryName;  // the file that is converted
  std::vector<std::string> env;
};

class DirscrubFinds : public DirscrubTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(DirscrubFinds, ConvertsTheDirectoryTheLastUserDirLineNames) {
  const FindCase& c = GetParam();
  put(c.configName, c.config);
  put(c.directoryName, kPunctuated);
  put("other.dir", kPunctuated);
  std::vector<std::string> env = c.env;
  for (std::string& entry : env) entry += dir_ / "drive";

  EXPECT_EQ(run("\r", env).output, kConverted);
  EXPECT_EQ(get(c.directoryName), kScrubbed);
  EXPECT_EQ(get("other.dir"), kPunctuated);
}

INSTANTIATE_TEST_SUITE_P(
    Configs, DirscrubFinds,
    ::testing::Values(
        FindCase{"UpperCaseConfigName", "TS.CFG", "USERDIR phone.dir\r\n", "phone.dir", {}},
        FindCase{"MixedCaseConfigName", "Ts.Cfg", "USERDIR phone.dir", "phone.dir", {}},
        FindCase{"LowerCaseKeyword", "ts.cfg", "userdir phone.dir\r\n", "phone.dir", {}},
        FindCase{"LastOfTwoLines",
                 "ts.cfg",
                 "USERDIR other.dir\r\nLOGPATH x.log\r\nUSERDIR phone.dir\r\n",
                 "phone.dir",
                 {}},
        FindCase{"DosNameWithDrive",
                 "ts.cfg",
                 "USERDIR x:\\RA\\PHONE.DIR\r\n",
                 "drive/ra/phone.dir",
                 {"TESSALY_DRIVE_X="}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirscrubTest, EmptyDirectoryStaysEmpty) {
  put("ts.cfg", "USERDIR phone.dir\r\n");
  put("phone.dir", "");
  EXPECT_EQ(run("\r").output, kConverted);
  EXPECT_EQ(get("phone.dir"), "");
}

TEST_F(DirscrubTest, PartialRecordAtTheEndIsLeftAsItIs) {
  put("ts.cfg", "USERDIR phone.dir\r\n");
  // Whole records and stray bytes: 100 bytes round up to two records, 90
  // (a half) up to two as well, 150 (a half) down to two.
  for (auto [records, stray] : {std::pair{1u, 40u}, {1u, 30u}, {2u, 30u}}) {
    SCOPED_TRACE(records * 60 + stray);
    std::string tail = "(1)-23-(4)--" + std::string(stray - 12, '-');
    put("phone.dir", kPunctuated.substr(0, records * 60) + tail);
    EXPECT_EQ(run("\r").output, kConverted);
    EXPECT_EQ(get("phone.dir"), kScrubbed.substr(0, records * 60) + tail);
  }
}

// What the conversion must make of a directory: every whole record's
// number field without "-", "(" and ")", blank-filled; the rest as it was.
std::string scrubbed(std::string file) {
  for (std::size_t at = 0; at + 60 <= file.size(); at += 60) {
    std::string field;
    for (char ch : file.substr(at, 12)) {
      if (ch != '-' && ch != '(' && ch != ')') field += ch;
    }
    file.replace(at, 12, field + std::string(12 - field.size(), ' '));
  }
  return file;
}

// A directory of several blocks with changes, one without punctuation, and
// a last one ending in a partial record.
std::string severalBlocks() {
  constexpr std::size_t kBlock = dirscrub::kBlockRecords * 60;
  std::string changing;
  for (std::size_t i = 0; changing.size() < kBlock; ++i) {
    changing += i % 3 ? kPunctuated.substr(i % 4 * 60, 60) : kScrubbed.substr(60, 60);
  }
  std::string plain;
  while (plain.size() < kBlock) plain += kScrubbed.substr(180, 60);
  return changing + plain + changing + changing.substr(0, 5 * 60) + "(555)-1234-5678";
}

TEST_F(DirscrubTest, ConvertsBlockByBlockAndKeepsTheFilesMode) {
  const std::string before = severalBlocks();
  put("ts.cfg", "USERDIR phone.dir\r\n");
  put("phone.dir", before);
  fs::permissions(dir_ / "phone.dir",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(run("\r").output, kConverted);
  const std::string after = get("phone.dir");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == scrubbed(before)) << "the conversion differs";
  EXPECT_EQ(after.substr(after.size() - 15), "(555)-1234-5678");
  EXPECT_EQ(fs::status(dir_ / "phone.dir").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(dir_ / "phone.dir.new"));
}

// dirscrub stopped at any byte of its writes (here by a file-size limit,
// which ends it with SIGXFSZ, as a kill or a power loss would stop it):
// every record is as it was, the length the same, and the next run
// converts it all.
TEST_F(DirscrubTest, AStopAtAnyByteLeavesEveryRecordAsItWas) {
  constexpr std::size_t kBlock = dirscrub::kBlockRecords * 60;
  const std::string before = severalBlocks();
  put("ts.cfg", "USERDIR phone.dir\r\n");
  for (std::size_t limit : {std::size_t{8}, std::size_t{100 * 60 + 8}, kBlock + 8, 2 * kBlock - 30,
                            before.size() - 1}) {
    SCOPED_TRACE(limit);
    put("phone.dir", before);
    EXPECT_EQ(runWithFileSizeLimit(limit).exitCode, -1) << "the limit stops it";
    EXPECT_TRUE(get("phone.dir") == before) << "the directory changed";
  }
  EXPECT_EQ(run("\r").output, kConverted);
  EXPECT_TRUE(get("phone.dir") == scrubbed(before));
  EXPECT_FALSE(fs::exists(dir_ / "phone.dir.new"));
}

// A directory on a file system without room for the copy is left alone,
// and the sysop is told why.
TEST_F(DirscrubTest, NoRoomForTheCopyLeavesTheDirectoryAsItWas) {
  put("ts.cfg", "USERDIR phone.dir\r\n");
  put("phone.dir", kPunctuated);
  signal(SIGXFSZ, SIG_IGN);  // kept across the exec: writes fail instead
  const Outcome outcome = runWithFileSizeLimit(100);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output, kHeader + kQuestion +
                                "User Directory: phone.dir could not be converted (" +
                                platform::kFileSizeLimitReached + ") - it is left as it was.\n");
  EXPECT_EQ(get("phone.dir"), kPunctuated);
  EXPECT_FALSE(fs::exists(dir_ / "phone.dir.new"));
}

TEST_F(DirscrubTest, UnwritableDirectoryIsLeftAlone) {
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not bind root";
  put("ts.cfg", "USERDIR phone.dir\r\n");
  put("phone.dir", kPunctuated);
  fs::permissions(dir_ / "phone.dir", fs::perms::owner_read);
  EXPECT_EQ(
      run("\r").output,
      kHeader + "User Directory: phone.dir could not be opened for writing - aborting run.\n");
  EXPECT_EQ(get("phone.dir"), kPunctuated);
}

// The question on a pseudo-terminal: no echo and no line editing while it
// waits, and the terminal put back however the wait ends.
struct TerminalCase {
  const char* name;
  const char* typed;  // nullptr: the process is sent SIGTERM
  bool converts;
};

class DirscrubTerminal : public DirscrubTest, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(DirscrubTerminal, WaitsWithoutEchoAndRestoresTheTerminal) {
  put("ts.cfg", "USERDIR phone.dir\r\n");
  put("phone.dir", kPunctuated);
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slaveName = ptsname(master);
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  Outcome outcome;
  {
    // The pseudo-terminal becomes the child's controlling terminal, so
    // Ctrl-C there interrupts it.
    DirscrubProcess process(dir_.path(), {}, [&] {
      setsid();
      dup2(open(slaveName.c_str(), O_RDWR), 0);
    });
    ASSERT_TRUE(process.readUntil(kQuestion)) << process.output();
    termios waiting{};
    auto end = std::chrono::steady_clock::now() + kDeadline;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(tcgetattr(slave, &waiting), 0);
    } while ((waiting.c_lflag & ICANON) && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u);

    std::string typed = std::string("y") + (GetParam().typed ? GetParam().typed : "");
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    if (!GetParam().typed) kill(process.pid(), SIGTERM);
    outcome = process.finish();
  }
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output, GetParam().converts ? kConverted : kNotConverted);
  EXPECT_EQ(get("phone.dir"), GetParam().converts ? kScrubbed : kPunctuated);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  pollfd echoed{master, POLLIN, 0};
  EXPECT_EQ(poll(&echoed, 1, 0), 0) << "the keys were echoed";
  close(slave);
  close(master);
}

INSTANTIATE_TEST_SUITE_P(Endings, DirscrubTerminal,
                         ::testing::Values(TerminalCase{"Enter", "\r", true},
                                           TerminalCase{"Esc", "\x1b", false},
                                           TerminalCase{"CtrlC", "\x03", false},
                                           TerminalCase{"Terminated", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
