// The dial plan, the digits dialled for a number, and the long-distance
// hours.
#include "door/dial_rules.h"

namespace door {
namespace {

using Kind = bbsfiles::NumberPlan::Kind;

std::string lastSeven(const std::string& number) {
  return number.size() <= 7 ? number : number.substr(number.size() - 7);
}

// North America: the own area code and the other local ones, compared
// with the number's first three digits.
std::string northAmericanDial(const std::string& number, bool needsDialOne,
                              const config::DoorConfig& config) {
  const bool isLong = number.size() >= 10;
  const std::string prefix = number.substr(0, 3);
  std::string dialled = number;
  if (isLong && config.areaCodeCount >= 1 && prefix == config.areaCodes[0]) {
    if (!needsDialOne || config.stripLocalToSeven) dialled = lastSeven(number);
  } else if (isLong) {
    for (int i = 1; i < config.areaCodeCount; ++i) {
      if (prefix != config.areaCodes[i]) continue;
      if (!needsDialOne && config.stripLocalToSeven) dialled = lastSeven(number);
      break;
    }
  }
  return needsDialOne ? "1" + dialled : dialled;
}

// A plan: only a number in the own area may drop its trunk prefix and
// area code. The local part of a number in another area would ring the
// line of that local number in the own area.
std::string planDial(const std::string& number, const config::DoorConfig& config) {
  const bbsfiles::NumberPlan plan = numberPlanOf(config);
  const std::string own = plan.ownAreaCode();
  if (plan.kind != Kind::trunk || own.empty() || !config.stripLocalToSeven) return number;
  const std::string area = plan.trunkPrefix + own;
  return number.starts_with(area) ? number.substr(area.size()) : number;
}

}  // namespace

bbsfiles::NumberPlan numberPlanOf(const config::DoorConfig& config) {
  bbsfiles::NumberPlan plan;
  plan.areaCodes.assign(config.areaCodes.begin(), config.areaCodes.begin() + config.areaCodeCount);
  if (!config.dialPlanConfigured) return plan;
  plan.trunkPrefix = digitsOf(config.trunkPrefix);
  plan.kind = plan.trunkPrefix.empty() ? Kind::closed : Kind::trunk;
  plan.intlPrefix = digitsOf(config.intlPrefix);
  plan.countryCode = digitsOf(config.countryCode);
  return plan;
}

std::string dialNumberFor(const std::string& number, bool needsDialOne,
                          const config::DoorConfig& config) {
  if (config.dialPlanConfigured) return planDial(number, config);
  return northAmericanDial(number, needsDialOne, config);
}

bool isLongDistance(const std::string& number, const bbsfiles::NumberPlan& plan) {
  if (plan.kind != Kind::trunk || !number.starts_with(plan.trunkPrefix)) return false;
  const std::string_view national = std::string_view(number).substr(plan.trunkPrefix.size());
  for (const std::string& areaCode : plan.areaCodes) {
    const bool usable = !areaCode.empty() && digitsOf(areaCode) == areaCode;
    if (usable && national.starts_with(areaCode)) return false;
  }
  return true;
}

bool outsideLongDistanceHours(int hhmm, const config::DoorConfig& config) {
  return config.ldStop < hhmm && hhmm < config.ldStart;
}

}  // namespace door
