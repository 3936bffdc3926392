#pragma once

#include "policy/Policy.h"
#include "policy/PolicySubject.h"

#include <optional>
#include <string>
#include <vector>

namespace auscult {

// What a rule came to on one file.
enum class RuleResult : uint8_t { pass, fail, warn, info, notApplicable };

struct RuleVerdict {
  const PolicyRule* rule = nullptr;
  RuleResult result = RuleResult::pass;
  // What the file holds for the rule's field; empty when it lacks it.
  std::optional<PolicyValue> found;
};

// A policy's judgement of one file: it passes unless a rule of level
// "fail" failed.
struct PolicyVerdict {
  const Policy* policy = nullptr;
  bool pass = true;
  std::vector<RuleVerdict> rules;

  // The names of the rules of level "fail" that failed, in order.
  std::vector<std::string> failedRuleNames() const;
};

// Judges SUBJECT by POLICY. A rule on a field the file lacks fails (but
// for `absent`); one whose field cannot be known without reading the audio,
// or whose text is too long to search, is not applicable; so is a rule whose
// `when` does not hold.
PolicyVerdict judge(const Policy& policy, const PolicySubject& subject);

// "pass", "fail", "warn", "info", "n/a".
std::string_view nameOfRuleResult(RuleResult result);

}  // namespace auscult
