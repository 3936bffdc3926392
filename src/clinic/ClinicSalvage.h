#pragma once

#include "chart/Treatment.h"
#include "clinic/Examination.h"
#include "doctors/DoctorTable.h"
#include "platform/QORError.h"
#include "platform/QORFileReader.h"
#include "salvage/LostHeader.h"
#include "salvage/RawAudioGuess.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace auscult {

// How the clinic looks for a reference when a patient's header is gone.
struct SalvageOptions {
  std::filesystem::path like;  // the reference named by the person; empty: look beside the file
  bool siblings = true;        // look beside the file at all
};

// Where a salvage takes the sample rate from, which bytes cannot tell.
struct SalvageRate {
  static constexpr double kDefault = 48000.0;
  double rate = kDefault;
  std::string from = "default";  // "file", "folder", "default" or "given"
};

// What the clinic found of a patient whose header is gone.
struct Salvage {
  LostHeader remains;
  std::filesystem::path reference;  // the healthy recording offered as reference; empty when none
  SalvageRate rate;
};

// The salvage of recordings whose header is gone: the finding, the
// reference found beside the file, and the treatments that write the copy
// (always a plan over the patient, so that every copy goes through the one
// copy path and is diagnosed after it is written).
class ClinicSalvage {
public:
  // When no doctor recognised PATIENT (EXAMINATION) but its bytes look like
  // audio: its finding replaces the "unknown format" row, with a treatment
  // that rebuilds it with a reference's format where one is found, and what
  // was found is returned. Nothing changes otherwise.
  static std::optional<Salvage> offer(Examination& examination, QORFileReader& patient, const SalvageOptions& options,
                                      std::span<const DoctorClass> doctors);

  // The first healthy recording beside DAMAGED (SiblingSearch's order) that
  // a reference can be made of, and the sample rate of the folder's first
  // healthy recording; both empty when none.
  struct FolderLook {
    std::filesystem::path reference;
    std::optional<double> rate;
  };
  static FolderLook lookBeside(const std::filesystem::path& damaged, std::span<const DoctorClass> doctors);

  // The treatment that writes the copy with REFERENCE's format; null when
  // REFERENCE cannot serve (ERROR says why).
  static std::shared_ptr<Treatment> likeReference(QORFileReader& patient, const LostHeader& remains,
                                                  const std::filesystem::path& reference,
                                                  std::optional<uint64_t> start, QORError* error = nullptr);
  // The treatment that writes the copy by READING at RATE.
  static std::shared_ptr<Treatment> asReading(QORFileReader& patient, const LostHeader& remains,
                                              const RawReading& reading, double rate, std::optional<uint64_t> start,
                                              QORError* error = nullptr);
};

}  // namespace auscult
