/*
 * Loads a group of policies, judges a file by each of them and folds the verdicts into a
 * FileCheck. load() also works out which metadata the rules read, and judge() passes that on, so
 * that one PolicySubject serves all the policies and unneeded chunks are not decoded.
 */
#include "policy/PolicySet.h"

#include "clinic/FileCheck.h"
#include "policy/PolicySubject.h"

#include <fmt/format.h>

namespace auscult {
namespace {

constexpr PolicyFieldSource kMetadataSources[] = {PolicyFieldSource::bext, PolicyFieldSource::ixml,
                                                  PolicyFieldSource::info, PolicyFieldSource::id3};

// What a rule found, on one line and not too long: control characters as
// \xHH, text cut after kMostShown bytes.
std::string foundText(const std::optional<PolicyValue>& found)
{
  if (!found)
    return "nothing";
  constexpr size_t kMostShown = 80;
  std::string text;
  for (const char c : describeValue(*found)) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x20 || byte == 0x7F ? fmt::format("\\x{:02X}", byte) : std::string(1, c);
  }
  if (text.size() <= kMostShown)
    return text;
  size_t cut = kMostShown;
  // Steps back to the first byte of the character the cut would split. With a two-byte character
  // at bytes 79 and 80, cut goes from 80 to 79 and the character is dropped whole.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)  // not inside a UTF-8 sequence
    --cut;
  return text.substr(0, cut) + "...";
}

}  // namespace

std::optional<PolicySet> PolicySet::load(const std::vector<std::filesystem::path>& files, PolicyLoadError& error)
{
  PolicySet set;
  for (const std::filesystem::path& file : files) {
    std::optional<Policy> policy = PolicyLoader::load(file, error);
    if (!policy)
      return std::nullopt;
    set.policies_.push_back(std::move(*policy));
  }
  for (const Policy& policy : set.policies_) {
    for (const PolicyFieldSource source : kMetadataSources) {
      if (policy.reads(source))
        set.sources_.insert(source);
    }
  }
  return set;
}

// The verdicts point to their policies and rules and do not hold copies, so this set must outlive
// them.
std::vector<PolicyVerdict> PolicySet::judge(const Clinic& clinic, uint64_t size) const
{
  const PolicySubject subject = PolicySubject::of(clinic, size, sources_);
  std::vector<PolicyVerdict> verdicts;
  for (const Policy& policy : policies_)
    verdicts.push_back(auscult::judge(policy, subject));
  return verdicts;
}

void PolicySet::record(const std::vector<PolicyVerdict>& verdicts, FileCheck& check)
{
  bool failed = false;
  bool warned = false;
  for (const PolicyVerdict& verdict : verdicts) {
    failed = failed || !verdict.pass;
    for (const RuleVerdict& rule : verdict.rules) {
      // An info result gets a line in the notes but changes neither flag, so it leaves the word
      // for the file as it is.
      if (rule.result == RuleResult::pass || rule.result == RuleResult::notApplicable)
        continue;
      warned = warned || rule.result == RuleResult::warn;
      check.policyNotes += fmt::format("{}  {}: {} (found {})\n", nameOfRuleResult(rule.result),
                                       verdict.policy->name, rule.rule->name, foundText(rule.found));
    }
    for (const std::string& name : verdict.failedRuleNames()) {
      if (!check.policyFailed.empty())
        check.policyFailed += ';';
      // The prefix depends on how many policies were judged, not on how many failed.
      check.policyFailed += verdicts.size() == 1 ? name : fmt::format("{}: {}", verdict.policy->name, name);
    }
  }
  // A failure outranks a warning. Without verdicts the word is "pass".
  check.policyResult = failed ? "fail" : (warned ? "warn" : "pass");
}

}  // namespace auscult
