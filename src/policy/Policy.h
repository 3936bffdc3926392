#pragma once

#include "policy/PolicyFields.h"
#include "policy/PolicyPattern.h"
#include "policy/PolicyValue.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// What a rule tests its field for, as a policy file names it.
enum class PolicyOperator : uint8_t {
  is,
  isNot,
  in,
  notIn,
  min,
  max,
  matches,
  present,
  absent,
  equalsField,
  before,
};

// How much a failed rule weighs: only a failed "fail" rule fails the policy.
enum class PolicyLevel : uint8_t { fail, warn, info };

// One test of a rule: an operator and what it takes.
struct PolicyCheck {
  PolicyOperator op;
  std::vector<PolicyValue> values;  // one for is, is_not, min, max; the list for in, not_in
  std::optional<PolicyField> otherField;  // equals_field, before
  std::shared_ptr<const PolicyPattern> pattern;  // matches
  std::string patternText;
};

// A rule: a field and the tests it must pass, all of them.
struct PolicyRule {
  std::string name;
  PolicyField field;
  PolicyLevel level = PolicyLevel::fail;
  std::vector<PolicyCheck> checks;
  // The rule applies only to files whose field passes this test (`when`).
  struct Condition {
    PolicyField field;
    PolicyCheck check;
  };
  std::optional<Condition> when;
};

// A policy: a name and its rules, as read from its file.
struct Policy {
  std::string name;
  std::filesystem::path file;
  std::vector<PolicyRule> rules;

  // Whether any rule (or condition) reads a field from SOURCE.
  bool reads(PolicyFieldSource source) const;
};

// The words a policy file uses.
std::string_view nameOfOperator(PolicyOperator op);
std::optional<PolicyOperator> operatorNamed(std::string_view name);
std::string_view nameOfLevel(PolicyLevel level);

}  // namespace auscult
