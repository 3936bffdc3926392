#pragma once

#include "cli/CommandLine.h"
#include "policy/PolicySet.h"

#include <optional>
#include <vector>

namespace auscult {

// The policies of `check --policy`, read before any file is; a malformed
// one is reported on stderr with its place, and nothing is returned.
std::optional<PolicySet> loadPolicies(const std::vector<std::filesystem::path>& files);

// `auscult-cli policy --fields` and `policy --from FILE`.
int runPolicy(const CommandLine& command);

}  // namespace auscult
