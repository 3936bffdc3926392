// Arbitrary bytes through the whole doctor table, diagnosed by the clinic
// from memory; then the same bytes admitted by the clinic as a file and
// printed as the JSON of auscult-cli --json, so that every row and treatment
// goes through the JSON writer too, checked against the tests' oracle.
#include "FuzzSupport.h"

#include "cli/ChartJson.h"
#include "cli/ConsoleWindow.h"
#include "clinic/Clinic.h"
#include "support/ChartJsonOracle.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as a file the clinic can open by name: one file in memory,
// rewritten for every input, so that fuzzing never touches the disk.
std::filesystem::path patientFile(const uint8_t* data, size_t size)
{
  static const int descriptor = ::memfd_create("auscult-fuzz-patient", 0);
  if (descriptor < 0 || ::ftruncate(descriptor, 0) != 0)
    return {};
  for (size_t written = 0; written < size;) {
    const ssize_t result = ::pwrite(descriptor, data + written, size - written, static_cast<off_t>(written));
    if (result <= 0)
      return {};
    written += static_cast<size_t>(result);
  }
  return "/proc/self/fd/" + std::to_string(descriptor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auscult::fuzz::admit(data, size);

  const std::filesystem::path file = patientFile(data, size);
  if (file.empty())
    return 0;
  auscult::ConsoleWindow window;
  auscult::Clinic clinic(window);
  // Plans of three steps: the trials stay well inside the fuzzer's timeout.
  clinic.setTrialLimits({.trials = 27, .steps = 3});
  clinic.admitPatient(file);
  // The command line writes its JSON directly; it must be, byte for byte,
  // what the library's tree gives for the same chart.
  const std::string text = auscult::chartJsonText(clinic, size, std::nullopt);
  const std::string tree =
      auscult::test::chartJson(clinic, size, std::nullopt).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text != tree)
    __builtin_trap();
  return 0;
}
