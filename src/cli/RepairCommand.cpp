#include "cli/RepairCommand.h"

#include <fmt/format.h>

namespace auscult {

int runRepair(const CommandLine&, const std::function<ExitStatus(const Clinic&, bool)>&)
{
  fmt::print(stderr, "auscult-cli: repair is not available yet\n");
  return ExitRepairFailed;
}

}  // namespace auscult
