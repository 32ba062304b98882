// The run of the checks, and the line checks: keywords the door does not
// know, keywords it cannot see because a tab or nothing follows them, and
// lines it skips.
#include "tscheck/checker.h"

#include <algorithm>
#include <numeric>

#include "config/config_reader.h"
#include "door/dial_rules.h"
#include "util/text.h"

namespace tscheck {
namespace {

// What some editors put at the start of a file saved as UTF-8.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isKeyword(std::string_view word) {
  return config::findKeyword(word) != nullptr;
}

// The number of single-character edits that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: after pass i, row[j] holds the edits from the first i
  // characters of a to the first j of b. It starts as 0, 1, 2 and so on, since an empty a reaches
  // j characters by j insertions.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The cell up and to the left, saved because row[j - 1] is overwritten before row[j] needs its
    // old value.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // The cheapest of dropping a's character, inserting b's, or pairing the two, which is free
      // when they match. "PROT" to "PORT" costs 2: a swap counts as two edits.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view nearestKeyword(std::string_view word) {
  std::string_view nearest;
  std::size_t best = std::string_view::npos;
  for (const config::Keyword& keyword : config::keywords()) {
    const std::string_view name = keyword.name;
    std::size_t distance = editDistance(word, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

}  // namespace

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (char ch : text) {
    // Where char is signed, bytes from 128 up would be negative and pass for control characters;
    // as unsigned they are shown unchanged.
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '\t') {
      shown += "<TAB>";
    } else if (byte < 32 || byte == 127) {
      // One hex digit for each half of the byte: 27 gives 1 and 11, shown as <0x1B>.
      shown += std::string("<0x") + kHex[byte >> 4] + kHex[byte & 15] + ">";
    } else {
      shown += ch;
    }
  }
  return shown + "\"";
}

std::string trimmedBlanks(std::string_view text, std::string_view blanks) {
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // Some character is outside blanks here, so the backward search must find one. For "  AB " first
  // is 2 and the last is 3, giving a length of 2.
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

Checker::Checker(const platform::Environment& environment, const PortProbe& probe,
                 const ModemProbe& modemProbe)
    : environment_(environment), files_(environment), probe_(probe), modemProbe_(modemProbe) {}

std::vector<Report> Checker::run(std::string_view text) {
  readLines(text);
  door::takeCountryPlan(config_);
  plan_ = door::numberPlanOf(config_);
  checkRepeats();
  checkRequired();
  checkLongDistanceWindow();
  checkMenu();
  checkDialPlan();
  checkFiles();
  checkBadNumberEntries();
  checkModemStrings();
  checkPort();
  std::stable_sort(reports_.begin(), reports_.end(), [](const Report& a, const Report& b) {
    return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
  });
  return reports_;
}

// Every line goes to the door's reader as the door reads it; the checks
// look at the same line beside it.
void Checker::readLines(std::string_view text) {
  int number = 0;
  config::ConfigReader reader(config_, [&](int, const std::string& exitInfoPath) {
    flagReads_.push_back({number, exitInfoPath});
    return std::uint8_t{0};
  });
  config::ConfigLine split;
  for (const std::string& line : config::configLines(text)) {
    ++number;
    // The door ends its run at a value it refuses; the checks go on as if
    // it had taken the value, to find every fault at once.
    if (reader.applyLine(line).has_value() && config::splitConfigLine(line, split)) {
      reader.applySetting(split.key, split.value);
    }
    if (line.empty() || line.front() == '%') continue;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (number == 1 && line.starts_with(kByteOrderMark)) {
      report(number, Severity::warning,
             "the file starts with a UTF-8 byte-order mark: the door takes it as part of the "
             "first line, and so does not read that line as written");
    } else if (line.front() == ' ' || line.front() == '\t') {
      report(number, Severity::warning,
             "the line starts with a blank or a tab: the door reads no keyword in it and "
             "ignores it");
    } else if (!config::splitConfigLine(line, split)) {
      std::string word = util::upperCased(line.substr(0, line.find('\t')));
      checkKeyword(number, word, line.find('\t') != std::string::npos);
    } else if (std::size_t tab = split.key.find('\t'); tab != std::string::npos) {
      checkKeyword(number, split.key.substr(0, tab), true);
    } else if (const config::Keyword* keyword = config::findKeyword(split.key); !keyword) {
      checkKeyword(number, split.key, false);
    } else {
      given_[split.key].push_back({number, split.value});
      checkValue(number, *keyword, split.value);
    }
  }
}

// A word the door does not take as a keyword: one it does not know, or a
// known one that a tab or the end of the line follows.
void Checker::checkKeyword(int line, const std::string& word, bool tabFollows) {
  // Tested before the tab, so an unknown word followed by a tab is reported as unknown only.
  if (!isKeyword(word)) {
    report(line, Severity::warning,
           "unknown keyword " + quoted(word) + " (nearest known: " +
               std::string(nearestKeyword(word)) + "): the door ignores this line");
  } else if (tabFollows) {
    report(
        line, Severity::error,
        word + " is followed by a tab: only a blank ends a keyword, so the door ignores this line");
  } else {
    report(line, Severity::warning,
           word + " stands alone: the door ignores a keyword without a blank after it (\"" + word +
               " \" gives an empty value)");
  }
}

void Checker::report(int line, Severity severity, std::string text) {
  reports_.push_back({line, severity, std::move(text)});
}

bool Checker::given(const std::string& key) const {
  return given_.count(key) != 0;
}

int Checker::lastLine(const std::string& key) const {
  // Lines count from 1, which leaves 0 free for a keyword never given; report then treats it as
  // the whole file.
  return given(key) ? given_.at(key).back().line : 0;
}

const std::vector<Occurrence>& Checker::occurrences(const std::string& key) const {
  // Static, because the caller gets a reference that must outlive this call. The lookup uses find,
  // as operator[] would add an empty entry and make given() true.
  static const std::vector<Occurrence> none;
  auto found = given_.find(key);
  return found == given_.end() ? none : found->second;
}

std::vector<Report> checkConfig(std::string_view text, const platform::Environment& environment,
                                const PortProbe& probe, const ModemProbe& modemProbe) {
  return Checker(environment, probe, modemProbe).run(text);
}

std::string formatReport(std::string_view configName, const Report& report) {
  // Indexed by the Severity value, so the words must stay in the order of that enum.
  static constexpr std::string_view kWords[] = {"note", "warning", "error"};
  std::string where(configName);
  if (report.line > 0) where += ":" + std::to_string(report.line);
  return where + ": " + std::string(kWords[static_cast<int>(report.severity)]) + ": " + report.text;
}

}  // namespace tscheck
