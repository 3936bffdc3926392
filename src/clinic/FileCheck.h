#pragma once

#include "chart/AudioFacts.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace auscult {

class Clinic;

// What one file of a batch came to, in the few facts a list or a report of
// many files shows: the verdict, the first finding, the best treatment and
// what the audio is.
struct FileCheck {
  std::filesystem::path path;      // as the walk reached it
  std::filesystem::path relative;  // below the folder given
  bool given = false;              // a path given by itself, not found in a folder
  // Set when the file was not diagnosed (not a regular file, a link that
  // leads nowhere, a folder that cannot be listed): why. Its verdict is "skipped".
  std::string skipped;
  uint64_t size = 0;
  std::optional<int64_t> modified;  // nanoseconds since the epoch, when known
  std::string doctor;   // empty when no doctor recognised the file
  std::string verdict;  // done, flawed, repairable, broken; "failed" without a summary
  size_t findings = 0;  // the chart's error rows
  std::string firstFindingKey;
  std::string firstFindingTitle;
  size_t treatments = 0;
  std::string bestTreatment;  // the repair plan, else the first treatment
  std::string bestPrognosis;  // good, fair, poor, none
  AudioFacts facts;
  std::string audioMD5;  // the deep check's fingerprint; empty without one

  // Filled by a front end on the worker: the chart as it prints it, and
  // what became of a repair (the copy written, or why none was).
  std::string chart;
  std::string repairedCopy;
  std::string repairFailure;
  // Filled by a front end that judges the file by policies: "pass", "warn"
  // or "fail" (empty when not judged), the names of the failed rules joined
  // by ';', and one line a rule that did not pass.
  std::string policyResult;
  std::string policyFailed;
  std::string policyNotes;

  // The check of the clinic's last admission, whose file has SIZE bytes.
  static FileCheck of(const Clinic& clinic, uint64_t size);
  // A file the walk found but that is no file to diagnose.
  static FileCheck skippedFile(std::filesystem::path path, std::filesystem::path relative, std::string why);

  // The container and its encoding as the file names it: "WAVE 0x0001",
  // "AIFF NONE", "AU 3", "CAF lpcm"; empty when the doctor found none.
  std::string format() const;
};

}  // namespace auscult
