/*
 * Translates operators and levels to the words of policy files, and operators back, and tells
 * whether a policy draws on a given source. Both operator lookups scan one table, so the two
 * directions cannot disagree.
 */
#include "policy/Policy.h"

#include <array>
#include <utility>

namespace auscult {
namespace {

// A new operator needs a row here and a higher count. A count raised without a row would add a
// pair of "is" and an empty name, which operatorNamed("") would then match.
constexpr std::array<std::pair<PolicyOperator, std::string_view>, 11> kOperatorNames = {{
    {PolicyOperator::is, "is"},
    {PolicyOperator::isNot, "is_not"},
    {PolicyOperator::in, "in"},
    {PolicyOperator::notIn, "not_in"},
    {PolicyOperator::min, "min"},
    {PolicyOperator::max, "max"},
    {PolicyOperator::matches, "matches"},
    {PolicyOperator::present, "present"},
    {PolicyOperator::absent, "absent"},
    {PolicyOperator::equalsField, "equals_field"},
    {PolicyOperator::before, "before"},
}};

}  // namespace

std::string_view nameOfOperator(PolicyOperator op)
{
  for (const auto& [known, name] : kOperatorNames) {
    if (known == op)
      return name;
  }
  return "";
}

std::optional<PolicyOperator> operatorNamed(std::string_view name)
{
  for (const auto& [op, known] : kOperatorNames) {
    if (known == name)
      return op;
  }
  return std::nullopt;
}

std::string_view nameOfLevel(PolicyLevel level)
{
  switch (level) {
  case PolicyLevel::fail: return "fail";
  case PolicyLevel::warn: return "warn";
  case PolicyLevel::info: return "info";
  }
  return "";
}

bool Policy::reads(PolicyFieldSource source) const
{
  // Only checks that compare with a second field have one; the others count as reading nothing
  // here.
  const auto readsField = [source](const std::optional<PolicyField>& field) {
    return field && field->source() == source;
  };
  for (const PolicyRule& rule : rules) {
    if (rule.field.source() == source)
      return true;
    for (const PolicyCheck& check : rule.checks) {
      if (readsField(check.otherField))
        return true;
    }
    // A condition can read two fields, its own and the one its check compares with, and either may
    // need a source that the rule's main field does not.
    if (rule.when && (rule.when->field.source() == source || readsField(rule.when->check.otherField)))
      return true;
  }
  return false;
}

}  // namespace auscult
