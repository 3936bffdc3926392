/*
 * Judges a file, seen through a PolicySubject, against each rule of a policy. For each rule,
 * judgeRule tests the condition first, then looks the field up once and runs the checks on that
 * finding through apply. The checks' outcomes combine into one, which the rule's level turns into
 * a result. The verdicts point into the policy instead of copying it, so the policy must outlive
 * them, unchanged.
 */
#include "policy/PolicyJudge.h"

#include <algorithm>

namespace auscult {
namespace {

// The third state keeps "cannot tell" apart from "does not pass"; it ends as "n/a" rather than as
// a failure.
enum class Outcome { pass, fail, unknown };

Outcome outcomeOf(bool passed)
{
  return passed ? Outcome::pass : Outcome::fail;
}

bool anySame(const std::vector<PolicyValue>& values, const PolicyValue& value)
{
  return std::any_of(values.begin(), values.end(), [&](const PolicyValue& v) { return sameValue(v, value); });
}

// One check on FOUND, what the subject holds for FIELD.
Outcome apply(const PolicyCheck& check, const PolicyFinding& found, const PolicySubject& subject)
{
  if (found.kind == PolicyFinding::Kind::unknown)
    return Outcome::unknown;
  const bool present = found.kind == PolicyFinding::Kind::found;
  // These two operators are settled first because they are the ones an absent field can answer
  // without a value.
  if (check.op == PolicyOperator::present)
    return outcomeOf(present);
  if (check.op == PolicyOperator::absent)
    return outcomeOf(!present);
  // An absent field fails all the remaining operators, is_not and not_in included.
  if (!present)
    return Outcome::fail;
  const PolicyValue& value = found.value;
  switch (check.op) {
  // The operators that take a single value read the front of the list, so it must not be empty.
  case PolicyOperator::is: return outcomeOf(sameValue(value, check.values.front()));
  case PolicyOperator::isNot: return outcomeOf(!sameValue(value, check.values.front()));
  case PolicyOperator::in: return outcomeOf(anySame(check.values, value));
  case PolicyOperator::notIn: return outcomeOf(!anySame(check.values, value));
  case PolicyOperator::min:
  case PolicyOperator::max: {
    const std::optional<int> order = compareNumbers(value, check.values.front());
    if (!order)
      return Outcome::fail;  // a number the file writes unreadably
    // Both bounds are inclusive: with a bound of 24, a value of 24 compares as 0 and passes min as
    // well as max, while 16 passes only max.
    return outcomeOf(check.op == PolicyOperator::min ? *order >= 0 : *order <= 0);
  }
  case PolicyOperator::matches: {
    const auto* text = std::get_if<std::string>(&value);
    // Patterns apply to text alone; a value of another kind fails.
    if (text == nullptr)
      return Outcome::fail;
    switch (check.pattern->search(*text)) {
    case PolicyPattern::Outcome::found: return Outcome::pass;
    case PolicyPattern::Outcome::notFound: return Outcome::fail;
    case PolicyPattern::Outcome::notSearched: return Outcome::unknown;
    }
    return Outcome::unknown;
  }
  case PolicyOperator::equalsField: {
    const PolicyFinding other = subject.find(*check.otherField);
    if (other.kind == PolicyFinding::Kind::unknown)
      return Outcome::unknown;
    return outcomeOf(other.kind == PolicyFinding::Kind::found && sameValue(value, other.value));
  }
  case PolicyOperator::before: {
    // A chunk's value is its offset: the earlier lies before.
    const PolicyFinding other = subject.find(*check.otherField);
    if (other.kind != PolicyFinding::Kind::found)
      return Outcome::fail;
    const std::optional<int> order = compareNumbers(value, other.value);
    // With offsets 12 and 36 the order is negative and the check passes; equal offsets do not
    // pass.
    return outcomeOf(order && *order < 0);
  }
  default: return Outcome::fail;
  }
}

RuleResult failureAt(PolicyLevel level)
{
  switch (level) {
  case PolicyLevel::fail: return RuleResult::fail;
  case PolicyLevel::warn: return RuleResult::warn;
  case PolicyLevel::info: return RuleResult::info;
  }
  // A level outside the enumeration weighs as the strictest one.
  return RuleResult::fail;
}

RuleVerdict judgeRule(const PolicyRule& rule, const PolicySubject& subject)
{
  RuleVerdict verdict;
  verdict.rule = &rule;
  // A condition that fails and one that cannot be decided both set the rule aside, before its own
  // field is looked up.
  if (rule.when && apply(rule.when->check, subject.find(rule.when->field), subject) != Outcome::pass) {
    verdict.result = RuleResult::notApplicable;
    return verdict;
  }
  const PolicyFinding found = subject.find(rule.field);
  if (found.kind == PolicyFinding::Kind::found)
    verdict.found = found.value;
  Outcome outcome = Outcome::pass;
  for (const PolicyCheck& check : rule.checks) {
    const Outcome one = apply(check, found, subject);
    if (one == Outcome::fail) {
      outcome = Outcome::fail;
      // A failure is final, so the remaining checks are skipped.
      break;
    }
    // No break here, since a later check may still fail and a failure outranks unknown: unknown,
    // pass, fail gives fail, while unknown, pass gives "n/a".
    if (one == Outcome::unknown)
      outcome = Outcome::unknown;
  }
  if (outcome == Outcome::fail)
    verdict.result = failureAt(rule.level);
  else if (outcome == Outcome::unknown)
    verdict.result = RuleResult::notApplicable;
  return verdict;
}

}  // namespace

PolicyVerdict judge(const Policy& policy, const PolicySubject& subject)
{
  PolicyVerdict verdict;
  verdict.policy = &policy;
  for (const PolicyRule& rule : policy.rules) {
    verdict.rules.push_back(judgeRule(rule, subject));
    // Only a failed rule of level "fail" clears the flag, and nothing sets it again; warn, info
    // and "n/a" leave it alone.
    if (verdict.rules.back().result == RuleResult::fail)
      verdict.pass = false;
  }
  return verdict;
}

std::vector<std::string> PolicyVerdict::failedRuleNames() const
{
  std::vector<std::string> names;
  for (const RuleVerdict& rule : rules) {
    if (rule.result == RuleResult::fail)
      names.push_back(rule.rule->name);
  }
  return names;
}

std::string_view nameOfRuleResult(RuleResult result)
{
  switch (result) {
  case RuleResult::pass: return "pass";
  case RuleResult::fail: return "fail";
  case RuleResult::warn: return "warn";
  case RuleResult::info: return "info";
  case RuleResult::notApplicable: return "n/a";
  }
  return "";
}

}  // namespace auscult
