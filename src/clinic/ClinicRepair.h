#pragma once

#include "chart/Treatment.h"
#include "platform/QORError.h"
#include "repair/PartialCopyFiles.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace auscult {

class Clinic;
class TreatmentOperation;

// Learns that the clinic's repair has ended. The call arrives on the repair's
// worker thread; the front end answers with ClinicRepair::finish() on its own.
class ClinicRepairObserver {
public:
  virtual ~ClinicRepairObserver() = default;
  virtual void repairDidEnd() = 0;
};

// Repairs the clinic's patient with one of its treatments: writes the
// repaired copy on a worker thread, then admits the copy, so that its chart
// shows what the repair achieved. One repair at a time: the clinic is in its
// treating state from start() to finish().
class ClinicRepair {
public:
  enum class Start {
    started,         // the copy is being written
    refused,         // a repair is under way, or the treatment is none of the patient's
    changesNothing,  // the treatment leaves the file as it is, so no copy is written
  };

  explicit ClinicRepair(Clinic& clinic);
  ~ClinicRepair();  // waits for a running repair
  ClinicRepair(const ClinicRepair&) = delete;
  ClinicRepair& operator=(const ClinicRepair&) = delete;

  // Starts writing the patient, repaired by TREATMENT, to DESTINATION.
  // OBSERVER hears the end and must outlive the repair.
  Start start(const std::shared_ptr<const Treatment>& treatment, const std::filesystem::path& destination,
              ClinicRepairObserver& observer);
  // Starts writing the copy TREATMENT makes of the patient (the patient
  // unchanged, when TREATMENT is null) with an MD5 chunk of its audio added
  // (ChecksumAddition). Refused unless ADDITION, the plan of that copy
  // made by the caller, was made for one of the patient's treatments.
  Start startAddition(const std::shared_ptr<const Treatment>& addition, const std::filesystem::path& destination,
                      ClinicRepairObserver& observer);
  // A repair has started and has not been finished.
  bool running() const { return operation_ != nullptr; }
  // The fraction of the running repair done, 0 to 1; 0 when none runs. Read
  // on the thread that starts and finishes repairs.
  float progress() const;
  // Waits for the running repair to end, leaves the treating state and admits
  // the copy. The error that ended the repair when it failed; then nothing is
  // admitted. Nothing to do when no repair runs.
  std::optional<QORError> finish();
  // The hidden partial files interrupted repairs to DESTINATION left beside
  // it, for the front end to name before a repair makes its own.
  static std::vector<std::filesystem::path> partialFilesLeft(const std::filesystem::path& destination)
  {
    return PartialCopyFiles::leftBeside(destination);
  }
  // Removes FILES, partial files found by partialFilesLeft.
  static PartialCopyFiles::Removal removePartialFiles(const std::vector<std::filesystem::path>& files)
  {
    return PartialCopyFiles::remove(files);
  }
  // Waits for a running repair to end without finishing it: for a front end
  // that goes away, so that the observer is not called after it has gone.
  void waitUntilEnded();

private:
  class Relay;

  // Whether TREATMENT is one of those the last diagnosis proposed.
  bool isPatientsTreatment(const Treatment& treatment) const;
  Start launch(const std::shared_ptr<const Treatment>& treatment, const std::filesystem::path& destination,
               ClinicRepairObserver& observer);

  Clinic& clinic_;
  // Declared before the operation, which reports to it until it ends.
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<TreatmentOperation> operation_;
};

}  // namespace auscult
