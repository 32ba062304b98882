// The dial plan, the digits dialled for a number, and the long-distance
// hours.
#include "door/dial_rules.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "bbsfiles/number_facts.h"

namespace door {
namespace {

using Kind = bbsfiles::NumberPlan::Kind;

std::string lastSeven(const std::string& number) {
  return number.size() <= 7 ? number : number.substr(number.size() - 7);
}

bool inListedArea(const std::string& number, const config::DoorConfig& config) {
  if (number.size() != 10) return false;
  const auto codes = std::span(config.areaCodes).first(config.areaCodesInUse());
  return std::ranges::find(codes, number.substr(0, 3)) != codes.end();
}

// Toll-free numbers are dialled with the 1 from everywhere in North
// America.
bool isTollFree(const std::string& number) {
  return number.size() == 10 &&
         bbsfiles::numberType(number, "US") == bbsfiles::NumberType::tollFree;
}

// North America: the own area code and the other local ones, compared
// with the number's first three digits. Dialled whole, every number keeps
// its ten digits, and a toll-free one takes the 1 whatever the caller said.
std::string northAmericanDial(const std::string& number, bool needsDialOne,
                              const config::DoorConfig& config) {
  if (config.localDialWhole) {
    return needsDialOne || isTollFree(number) ? "1" + number : number;
  }
  const bool isLong = number.size() >= 10;
  const std::string prefix = number.substr(0, 3);
  std::string dialled = number;
  if (isLong && config.areaCodeCount >= 1 && prefix == config.areaCodes[0]) {
    if (!needsDialOne || config.stripLocalToSeven) dialled = lastSeven(number);
  } else if (isLong) {
    for (int i = 1; i < config.areaCodesInUse(); ++i) {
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
std::string planDial(const std::string& number, const config::DoorConfig& config,
                     const bbsfiles::NumberPlan& plan) {
  const std::string own = plan.ownAreaCode();
  const bool byLocalPart = config.stripLocalToSeven && !config.localDialWhole;
  if (plan.kind != Kind::trunk || own.empty() || !byLocalPart) return number;
  const std::string area = plan.trunkPrefix + own;
  return number.starts_with(area) ? number.substr(area.size()) : number;
}

// What the exchange routes for a number, whatever the caller answers to
// the long-distance question: the dial of a local call and, in North
// America, the digits behind the "1" of a long-distance one.
std::vector<std::string> dialsOf(const std::string& number, const config::DoorConfig& config,
                                 const bbsfiles::NumberPlan& plan) {
  std::vector<std::string> dials{dialNumberFor(number, false, config, plan)};
  if (!config.dialPlanConfigured) {
    dials.push_back(dialNumberFor(number, true, config, plan).substr(1));
  }
  return dials;
}

std::string serviceReached(const std::string& dialled, const std::string& region) {
  if (bbsfiles::reachesEmergency(dialled, region)) return "an emergency number";
  const std::string service = bbsfiles::serviceNumberAtStart(dialled, region);
  return service.empty() ? std::string() : "the service number " + service;
}

// The reason NEVERDIAL gives for a number written in one of its forms,
// or empty.
std::string neverDialWord(const std::string& form, const config::DoorConfig& config,
                          const std::string& region) {
  const std::string significant = bbsfiles::nationalSignificant(form, region);
  const bbsfiles::NumberType type = bbsfiles::numberType(form, region);
  for (const std::string& word : config.neverDial) {
    const bool prefix =
        !word.empty() && digitsOf(word) == word &&
        (form.starts_with(word) || (!significant.empty() && significant.starts_with(word)));
    const std::optional<bbsfiles::NumberType> named = bbsfiles::typeNamed(word);
    if (prefix) return "NEVERDIAL " + word;
    if (named == type) {
      return "NEVERDIAL " + word + ", a " + std::string(bbsfiles::typeText(type)) + " number";
    }
  }
  return {};
}

// Why a number written in one of its forms is never dialled for its
// type or NEVERDIAL, or empty.
std::string refusedType(const std::string& form, const config::DoorConfig& config,
                        const std::string& region) {
  if (bbsfiles::numberType(form, region) == bbsfiles::NumberType::premiumRate) {
    return "a premium-rate number";
  }
  return neverDialWord(form, config, region);
}

}  // namespace

std::string lineDialled(const std::string& number, bool needsDialOne,
                        const config::DoorConfig& config, const bbsfiles::NumberPlan& plan) {
  if (config.dialPlanConfigured) return number;
  const std::string dial = dialNumberFor(number, needsDialOne, config, plan);
  return bbsfiles::storedLine(needsDialOne ? dial.substr(1) : dial, plan);
}

std::string neverDialledBecause(const std::string& number, const config::DoorConfig& config,
                                const bbsfiles::NumberPlan& plan) {
  const std::string& region = plan.region;
  const std::vector<std::string> dials = dialsOf(number, config, plan);
  for (const std::string& dial : dials) {
    if (std::string why = serviceReached(dial, region); !why.empty()) return why;
    if (bbsfiles::dialsAbroad(dial, region)) return "an international number";
  }
  std::vector<std::string> forms = dials;
  forms.push_back(number);
  for (bool answer : {false, true}) forms.push_back(lineDialled(number, answer, config, plan));
  // North America's national form has the long-distance 1 in front.
  if (!config.dialPlanConfigured) forms.push_back("1" + number);
  // The exchange connects a number as soon as its digits are in, so each
  // beginning of a form is looked at: digits after a premium number change
  // nothing.
  for (const std::string& form : forms) {
    for (std::size_t length = 1; length <= form.size(); ++length) {
      if (std::string why = refusedType(form.substr(0, length), config, region); !why.empty()) {
        return why;
      }
    }
  }
  return {};
}

std::string dialReachesService(const std::string& dialled, const bbsfiles::NumberPlan& plan) {
  return serviceReached(dialled, plan.region);
}

bbsfiles::NumberPlan numberPlanOf(const config::DoorConfig& config) {
  bbsfiles::NumberPlan plan;
  plan.areaCodes.assign(config.areaCodes.begin(),
                        config.areaCodes.begin() + config.areaCodesInUse());
  plan.localWhole = config.localDialWhole;
  plan.region = "US";
  if (!config.dialPlanConfigured) return plan;
  plan.trunkPrefix = digitsOf(config.trunkPrefix);
  plan.kind = plan.trunkPrefix.empty() ? Kind::closed : Kind::trunk;
  plan.intlPrefix = digitsOf(config.intlPrefix);
  plan.countryCode = digitsOf(config.countryCode);
  plan.region = bbsfiles::regionOfCountryCode(plan.countryCode);
  return plan;
}

void takeCountryPlan(config::DoorConfig& config) {
  const std::string code = digitsOf(config.countryCode);
  const std::string region = bbsfiles::regionOfCountryCode(code);
  if (code == "1" || region.empty()) return;
  if (!config.dialPlanConfigured) {
    const std::string trunk = bbsfiles::trunkPrefixOf(region);
    config.trunkPrefix = trunk.empty() ? "NONE" : trunk;
    config.dialPlanConfigured = true;
  }
  if (config.intlPrefix.empty()) config.intlPrefix = bbsfiles::internationalPrefixOf(region);
}

std::string dialNumberFor(const std::string& number, bool needsDialOne,
                          const config::DoorConfig& config, const bbsfiles::NumberPlan& plan) {
  if (config.dialPlanConfigured) return planDial(number, config, plan);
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

bool plannedWithoutAsking(const std::string& number, const config::DoorConfig& config) {
  return !config.dialPlanConfigured && config.localDialWhole &&
         (inListedArea(number, config) || isTollFree(number));
}

bool outsideLongDistanceHours(int hhmm, const config::DoorConfig& config) {
  return config.ldStop < hhmm && hhmm < config.ldStart;
}

}  // namespace door
