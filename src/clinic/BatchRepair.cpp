/*
 * Writes repaired copies of a batch's files into one folder. prepare() comes first and makes sure
 * that the folder exists and is not itself one of the roots. repair() then picks a treatment,
 * claims the destination and has write() make the copy, leaving the outcome in the FileCheck. The
 * set of claimed paths is shared between calls and guarded by a mutex.
 */
#include "clinic/BatchRepair.h"

#include "clinic/Clinic.h"
#include "platform/QORLocalizedString.h"

#include <fmt/format.h>

namespace auscult {
namespace {

namespace fs = std::filesystem;

// Hears nothing: the batch's worker waits for the copy with finish().
class QuietObserver : public ClinicRepairObserver {
public:
  void repairDidEnd() override {}
};

fs::path absoluteFolder(const fs::path& folder)
{
  // When no absolute path can be made, the folder is kept as it was given.
  std::error_code ignored;
  const fs::path full = fs::absolute(folder, ignored);
  return full.empty() ? folder : full;
}

}  // namespace

BatchRepair::BatchRepair(const fs::path& folder) : folder_(absoluteFolder(folder)) {}

BatchRepair::Readiness BatchRepair::prepare(const std::vector<fs::path>& roots, std::string* reason)
{
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error || !fs::is_directory(folder_)) {
    if (reason != nullptr)
      *reason = error ? error.message() : QORLocalizedString("BatchRepair_notAFolder");
    return Readiness::cannotCreateFolder;
  }
  for (const fs::path& root : roots) {
    // Compares the folders themselves, not their spelling, so a link to the same folder is caught
    // too. A root that cannot be looked up does not match.
    if (fs::equivalent(root, folder_, error))
      return Readiness::folderIsChecked;
  }
  return Readiness::ready;
}

void BatchRepair::repair(Clinic& clinic, FileCheck& check)
{
  if (check.verdict != "repairable")
    return;
  // The clinic's plan goes first, else its first treatment. With neither, CHECK is left without a
  // copy or a failure.
  std::shared_ptr<Treatment> treatment = clinic.repairPlan();
  if (!treatment && !clinic.treatments().empty())
    treatment = clinic.treatments().front();
  if (!treatment)
    return;
  const fs::path destination = folder_ / check.relative;
  // The path under the folder repeats the relative one, so files from two roots can meet at one
  // destination: the first claim wins. A claim is kept even if the writing then fails.
  if (!claim(destination)) {
    check.repairFailure = QORLocalizedFormat("BatchRepair_failure_claimed", destination.string());
    return;
  }
  if (std::optional<std::string> failure = write(clinic, treatment, destination, check)) {
    check.repairFailure = std::move(*failure);
    return;
  }
  // The clinic now holds the copy, so this verdict is the copy's, not the source's. Only the
  // verdict is used, hence the size of 0.
  check.repairedCopy = fmt::format("{} ({})", destination.string(), FileCheck::of(clinic, 0).verdict);
}

bool BatchRepair::claim(const fs::path& destination)
{
  std::lock_guard lock(mutex_);
  return claimed_.insert(destination).second;
}

std::optional<std::string> BatchRepair::write(Clinic& clinic, const std::shared_ptr<Treatment>& treatment,
                                              const fs::path& destination, const FileCheck& check)
{
  std::error_code error;
  // Checked before anything is created or written. A destination that does not exist yet yields
  // false, and the error this leaves is replaced by the next call.
  if (fs::equivalent(destination, check.path, error))
    return QORLocalizedString("BatchRepair_failure_replacesSource");
  fs::create_directories(destination.parent_path(), error);
  if (error)
    return QORLocalizedFormat("BatchRepair_failure_folder", destination.parent_path().string(), error.message());
  // Must outlive the repair started below; finish() is waited for before this function returns
  // from a started one.
  QuietObserver observer;
  switch (clinic.repair().start(treatment, destination, observer)) {
  case ClinicRepair::Start::started: break;
  case ClinicRepair::Start::changesNothing: return QORLocalizedString("BatchRepair_failure_changesNothing");
  case ClinicRepair::Start::refused: return QORLocalizedString("BatchRepair_failure_refused");
  }
  // The copy is admitted into the clinic, so that its verdict can be told.
  if (const std::optional<QORError> failure = clinic.repair().finish())
    return failure->localizedDescription();
  return std::nullopt;
}

}  // namespace auscult
