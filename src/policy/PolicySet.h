#pragma once

#include "policy/Policy.h"
#include "policy/PolicyJudge.h"
#include "policy/PolicyLoader.h"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace auscult {

class Clinic;
struct FileCheck;

// The policies a check judges each file by, every one read before any file
// is, and what they need read from each file.
class PolicySet {
public:
  // Reads every FILE; the first that is malformed is put in ERROR and
  // nothing is returned.
  static std::optional<PolicySet> load(const std::vector<std::filesystem::path>& files, PolicyLoadError& error);

  const std::vector<Policy>& policies() const { return policies_; }

  // The judgements of the clinic's last admission, whose file has SIZE bytes.
  std::vector<PolicyVerdict> judge(const Clinic& clinic, uint64_t size) const;

  // VERDICTS put into CHECK for a report and a list: the word for all of
  // them ("fail" when one failed, else "warn" when a warning rule failed,
  // else "pass"), the failed rules' names joined by ';' (each after its
  // policy's name when there are several), and one line a rule that did
  // not pass.
  static void record(const std::vector<PolicyVerdict>& verdicts, FileCheck& check);

private:
  std::vector<Policy> policies_;
  std::set<PolicyFieldSource> sources_;  // the metadata some rule reads
};

}  // namespace auscult
