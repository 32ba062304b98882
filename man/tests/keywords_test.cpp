// ts.cfg(5) describes every keyword the door reads, each as an entry of its
// own with the keyword's value form.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/config_reader.h"

namespace {

TEST(ConfigPage, HasAnEntryForEveryKeyword) {
  std::ifstream in(TS_CFG_PAGE);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(page.empty());
  for (std::string_view keyword : config::keywordNames()) {
    EXPECT_NE(page.find("\n.BI \"" + std::string(keyword) + " "), std::string::npos) << keyword;
  }
}

}  // namespace
