#pragma once

#include "chart/Treatment.h"
#include "clinic/FileCheck.h"
#include "platform/FolderWalk.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace auscult {

class Clinic;

// The repaired copies of a batch, written under one folder: each repairable
// file's copy at the file's path below the folder it was found in (a file
// given by itself: its name), made by its repair plan, else by its first
// treatment. A file that is done, flawed or broken gets no copy. Two files of
// one relative path (from two folders given) never overwrite each other's
// copy: the first keeps its place and the second is reported. A repair that
// fails is reported in its file's check and the batch goes on. The copies'
// folder is never walked, and may not be a folder being checked.
class BatchRepair {
public:
  enum class Readiness {
    ready,
    cannotCreateFolder,  // the folder for the copies cannot be made
    folderIsChecked,     // it is one of the paths being checked
  };

  // The copies go under FOLDER, made absolute.
  explicit BatchRepair(const std::filesystem::path& folder);
  BatchRepair(const BatchRepair&) = delete;
  BatchRepair& operator=(const BatchRepair&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Creates the folder and checks it against the paths ROOTS the batch
  // walks; REASON tells why a folder cannot be created.
  Readiness prepare(const std::vector<std::filesystem::path>& roots, std::string* reason = nullptr);
  // Keeps WALK out of the copies' folder, so that the copies are not checked
  // as they appear.
  void excludeFrom(FolderWalk& walk) const { walk.exclude(folder_); }

  // Repairs the clinic's patient, whose check CHECK is, when it is
  // repairable: the copy and its verdict go to CHECK's repairedCopy, or why
  // none was written to its repairFailure. Safe from the batch's workers at
  // once, each with its own clinic.
  void repair(Clinic& clinic, FileCheck& check);

private:
  // False when DESTINATION was claimed before by another file's copy.
  bool claim(const std::filesystem::path& destination);
  // Writes the copy with TREATMENT; why not, or nothing when it was written.
  std::optional<std::string> write(Clinic& clinic, const std::shared_ptr<Treatment>& treatment,
                                   const std::filesystem::path& destination, const FileCheck& check);

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::set<std::filesystem::path> claimed_;
};

}  // namespace auscult
