#include "app/FolderRepair.h"

#include "clinic/Clinic.h"
#include "clinic/ClinicWindow.h"
#include "platform/QORLocalizedString.h"

#include <system_error>

namespace auscult {

FolderRepair::FolderRepair(QObject* parent) : QObject(parent) {}

FolderRepair::~FolderRepair()
{
  // The worker uses this object's members, so it must have ended before they go.
  cancel();
  if (thread_.joinable())
    thread_.join();
}

bool FolderRepair::start(const std::vector<FileCheck>& checks, const std::filesystem::path& root,
                         const std::filesystem::path& folder, std::string* reason)
{
  if (running_)
    return false;
  if (thread_.joinable())
    thread_.join();
  repairs_ = std::make_unique<BatchRepair>(folder);
  switch (repairs_->prepare({root}, reason)) {
  case BatchRepair::Readiness::ready: break;
  case BatchRepair::Readiness::cannotCreateFolder: return false;
  case BatchRepair::Readiness::folderIsChecked:
    if (reason != nullptr)
      *reason = QORLocalizedString("FolderRepair_folderIsChecked");
    return false;
  }
  outcome_ = {};
  todo_.clear();
  for (const FileCheck& check : checks) {
    if (check.verdict == "repairable")
      todo_.push_back(check);
    else
      ++outcome_.leftAlone;
  }
  total_ = todo_.size();
  done_ = 0;
  cancelled_ = false;
  running_ = true;
  thread_ = std::thread([this] {
    for (FileCheck& listed : todo_) {
      if (cancelled_)
        break;
      SilentWindow silent;
      Clinic clinic(silent);
      clinic.admitPatient(listed.path);
      std::error_code error;
      const uint64_t size = std::filesystem::file_size(listed.path, error);
      FileCheck check = FileCheck::of(clinic, error ? 0 : size);
      check.relative = listed.relative;
      repairs_->repair(clinic, check);
      if (!check.repairedCopy.empty())
        outcome_.repaired.push_back(std::move(check));
      else if (!check.repairFailure.empty())
        outcome_.failed.push_back(std::move(check));
      else
        ++outcome_.leftAlone;  // no longer repairable when it was read again
      ++done_;
    }
    // Queued, so ended() runs on this object's thread, where it can join the worker.
    QMetaObject::invokeMethod(this, [this] { ended(); }, Qt::QueuedConnection);
  });
  return true;
}

void FolderRepair::ended()
{
  if (thread_.joinable())
    thread_.join();
  // A cancel during the last file changes nothing: 5 of 5 done is not cancelled, while 3 of 5 is,
  // with 2 not reached.
  outcome_.cancelled = cancelled_ && done_ < total_;
  outcome_.notReached = total_ - done_;
  running_ = false;
  emit finished();
}

}  // namespace auscult
