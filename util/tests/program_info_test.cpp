// The options every program reads before its own words.
#include "util/program_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace util {
namespace {

ProgramOptions read(std::vector<std::string> args) {
  args.insert(args.begin(), "tscheck");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return readOptions(static_cast<int>(argv.size()), argv.data(), {"--no-port"});
}

TEST(ReadOptions, SplitsOptionsFromTheProgramsWords) {
  struct Case {
    std::vector<std::string> args;
    bool help, version;
    std::vector<std::string> given;
    std::string unknown;
    std::vector<std::string> words;
  };
  using V = std::vector<std::string>;
  const Case cases[] = {
      {{}, false, false, {}, "", {}},
      {{"ts.cfg"}, false, false, {}, "", V{"ts.cfg"}},
      {{"-h"}, true, false, {}, "", {}},
      {{"--help"}, true, false, {}, "", {}},
      {{"-V"}, false, true, {}, "", {}},
      {{"--version", "x"}, false, true, {}, "", V{"x"}},
      {{"--no-port", "node.cfg"}, false, false, V{"--no-port"}, "", V{"node.cfg"}},
      // A --word that is no option is refused, never a file name.
      {{"--helpme"}, false, false, {}, "--helpme", {}},
      {{"--config=x", "--other"}, false, false, {}, "--config=x", {}},
      // "--" ends the options; a single dash word stays a name, as DOS took it.
      {{"--", "--helpme", "-h"}, false, false, {}, "", V{"--helpme", "-h"}},
      {{"-x.cfg", "-"}, false, false, {}, "", V{"-x.cfg", "-"}},
      {{"a", "b"}, false, false, {}, "", V{"a", "b"}},
  };
  for (const Case& c : cases) {
    ProgramOptions options = read(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(options.help, c.help) << shown;
    EXPECT_EQ(options.version, c.version) << shown;
    EXPECT_EQ(options.given, c.given) << shown;
    EXPECT_EQ(options.unknown, c.unknown) << shown;
    EXPECT_EQ(options.words, c.words) << shown;
  }
}

}  // namespace
}  // namespace util
