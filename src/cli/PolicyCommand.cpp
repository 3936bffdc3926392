/*
 * Reads the policies a check is to judge by, and answers the policy action on stdout with its
 * errors on stderr. For a reference file it admits the file to a clinic without trials, takes its
 * facts as a subject and prints the policy text made from them.
 */
#include "cli/PolicyCommand.h"

#include "cli/ConsoleWindow.h"
#include "clinic/Clinic.h"
#include "policy/PolicySubject.h"
#include "policy/ReferencePolicy.h"

#include <fmt/format.h>

namespace auscult {

std::optional<PolicySet> loadPolicies(const std::vector<std::filesystem::path>& files)
{
  PolicyLoadError error;
  std::optional<PolicySet> set = PolicySet::load(files, error);
  if (!set)
    fmt::print(stderr, "auscult-cli: {}\n", error.text());
  return set;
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
  // A file can be admitted without an alert and still have no container, so this is tested
  // separately and ends in another status.
  if (!clinic.audioFacts().container) {
    fmt::print(stderr, "auscult-cli: “{}” is no audio file this program reads\n", command.policyFrom.string());
    return ExitBroken;
  }
  const PolicySubject subject = PolicySubject::of(clinic, window.particulars().size, {});
  fmt::print("{}", referencePolicyText(subject, "Like " + command.policyFrom.filename().string()));
  return ExitClean;
}

}  // namespace auscult
