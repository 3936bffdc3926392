#include "cli/PolicyCommand.h"

#include "cli/ConsoleWindow.h"
#include "clinic/Clinic.h"
#include "clinic/FileCheck.h"
#include "platform/FileURL.h"
#include "policy/PolicyLoader.h"
#include "policy/PolicySubject.h"
#include "policy/ReferencePolicy.h"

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
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)  // not inside a UTF-8 sequence
    --cut;
  return text.substr(0, cut) + "...";
}

// The rules that did not pass, one line each under the file's line.
std::string notesOf(const std::vector<PolicyVerdict>& verdicts)
{
  std::string notes;
  for (const PolicyVerdict& verdict : verdicts) {
    for (const RuleVerdict& rule : verdict.rules) {
      if (rule.result == RuleResult::pass || rule.result == RuleResult::notApplicable)
        continue;
      notes += fmt::format("{:<10}  {}  {}: {} (found {})\n", "", nameOfRuleResult(rule.result),
                           verdict.policy->name, rule.rule->name, foundText(rule.found));
    }
  }
  return notes;
}

}  // namespace

std::optional<PolicyJudgement> PolicyJudgement::load(const std::vector<std::filesystem::path>& files)
{
  PolicyJudgement judgement;
  for (const std::filesystem::path& file : files) {
    PolicyLoadError error;
    std::optional<Policy> policy = PolicyLoader::load(file, error);
    if (!policy) {
      fmt::print(stderr, "auscult-cli: {}\n", error.text());
      return std::nullopt;
    }
    judgement.policies_.push_back(std::move(*policy));
  }
  for (const Policy& policy : judgement.policies_) {
    for (const PolicyFieldSource source : kMetadataSources) {
      if (policy.reads(source))
        judgement.sources_.insert(source);
    }
  }
  return judgement;
}

std::vector<PolicyVerdict> PolicyJudgement::judge(const Clinic& clinic, uint64_t size) const
{
  const PolicySubject subject = PolicySubject::of(clinic, size, sources_);
  std::vector<PolicyVerdict> verdicts;
  for (const Policy& policy : policies_)
    verdicts.push_back(auscult::judge(policy, subject));
  return verdicts;
}

void PolicyJudgement::record(const std::vector<PolicyVerdict>& verdicts, FileCheck& check)
{
  bool pass = true;
  for (const PolicyVerdict& verdict : verdicts) {
    pass = pass && verdict.pass;
    for (const std::string& name : verdict.failedRuleNames()) {
      if (!check.policyFailed.empty())
        check.policyFailed += ';';
      // With several policies a rule is named with its policy's name.
      check.policyFailed += verdicts.size() == 1 ? name : fmt::format("{}: {}", verdict.policy->name, name);
    }
  }
  check.policyPass = pass;
  check.policyNotes = notesOf(verdicts);
}

int runPolicy(const CommandLine& command)
{
  if (command.policyFields) {
    fmt::print("{}", policyFieldsText());
    return ExitClean;
  }
  ConsoleWindow window;
  Clinic clinic(window);
  clinic.setTrialsEnabled(false);  // only the facts and the chunks are wanted
  std::filesystem::path file = command.policyFrom;
  if (file.is_relative())
    file = std::filesystem::current_path() / file;
  clinic.admitPatient(file);
  if (std::optional<std::string> alert = window.takeAlert()) {
    fmt::print(stderr, "auscult-cli: {}\n", *alert);
    return ExitNoInput;
  }
  if (!clinic.audioFacts().container) {
    fmt::print(stderr, "auscult-cli: “{}” is no audio file this program reads\n", command.policyFrom.string());
    return ExitBroken;
  }
  const PolicySubject subject = PolicySubject::of(clinic, window.particulars().size, {});
  fmt::print("{}", referencePolicyText(subject, "Like " + command.policyFrom.filename().string()));
  return ExitClean;
}

}  // namespace auscult
