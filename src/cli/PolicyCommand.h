#pragma once

#include "cli/CommandLine.h"
#include "policy/Policy.h"
#include "policy/PolicyJudge.h"

#include <optional>
#include <set>
#include <vector>

namespace auscult {

class Clinic;
struct FileCheck;

// The policies a check judges each file by, read before any file is.
class PolicyJudgement {
public:
  // Reads every FILE; the first that is malformed is reported on stderr
  // with its place, and nothing is returned.
  static std::optional<PolicyJudgement> load(const std::vector<std::filesystem::path>& files);

  // The judgements of the clinic's last admission, whose file has SIZE bytes.
  std::vector<PolicyVerdict> judge(const Clinic& clinic, uint64_t size) const;
  // VERDICTS put into CHECK for the report and the text line.
  static void record(const std::vector<PolicyVerdict>& verdicts, FileCheck& check);

private:
  std::vector<Policy> policies_;
  std::set<PolicyFieldSource> sources_;  // the metadata some rule reads
};

// `auscult-cli policy --fields` and `policy --from FILE`.
int runPolicy(const CommandLine& command);

}  // namespace auscult
