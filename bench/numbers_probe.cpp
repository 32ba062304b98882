// What knowing the region's numbers costs a visit, for bench/numbering.py.
//   numbers_probe none      exits at once: the libraries are loaded, unused
//   numbers_probe visit     judges the numbers a caller chooses in a visit,
//                           in North America and under a German plan, as a
//                           door does once per visit
// Both print the peak memory in KiB.
//   numbers_probe repeat N  prints the first judgement's microseconds (the
//                           library's data loaded) and the mean of N more
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peak_memory.h"
#include "config/door_config.h"
#include "door/dial_rules.h"

namespace {

config::DoorConfig northAmerica() {
  config::DoorConfig config;
  config.areaCodes[0] = "217";
  config.areaCodeCount = 1;
  return config;
}

config::DoorConfig berlin() {
  config::DoorConfig config;
  config.dialPlanConfigured = true;
  config.trunkPrefix = "0";
  config.intlPrefix = "00";
  config.countryCode = "49";
  config.areaCodes[0] = "30";
  config.areaCodeCount = 1;
  return config;
}

// A refused and a passing number of each plan; the count of refusals.
int judgeAVisit() {
  const config::DoorConfig plans[] = {northAmerica(), berlin()};
  const char* numbers[][2] = {{"2175550142", "9115551234"}, {"0301234567", "09001234567"}};
  int refused = 0;
  for (int plan = 0; plan < 2; ++plan) {
    const bbsfiles::NumberPlan numberPlan = door::numberPlanOf(plans[plan]);
    for (const char* number : numbers[plan]) {
      refused += door::neverDialledBecause(number, plans[plan], numberPlan).empty() ? 0 : 1;
    }
  }
  return refused;
}

double microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "none" || mode == "visit") {
    const bool judged = mode == "none" || judgeAVisit() == 2;
    bench::printPeakMemory();
    return judged ? 0 : 1;
  }
  if (mode != "repeat" || argc < 3) {
    std::fprintf(stderr, "usage: numbers_probe none | visit | repeat N\n");
    return 2;
  }
  const int times = std::max(1, std::atoi(argv[2]));
  auto start = std::chrono::steady_clock::now();
  judgeAVisit();
  const double first = microseconds(std::chrono::steady_clock::now() - start);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) judgeAVisit();
  const double later = microseconds(std::chrono::steady_clock::now() - start) / times;
  std::printf("%.1f %.1f\n", first, later);
  return 0;
}
