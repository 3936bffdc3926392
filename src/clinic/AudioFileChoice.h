#pragma once

#include "doctors/DoctorTable.h"

#include <filesystem>
#include <span>

namespace auscult {

// Which files of a folder a batch diagnoses: those named as audio files
// (by extension, any case), or, when names are not to be trusted, those
// whose first bytes a doctor recognises.
class AudioFileChoice {
public:
  enum class By { name, firstBytes };

  explicit AudioFileChoice(By by = By::name, std::span<const DoctorClass> doctors = doctorClasses())
      : by_(by), doctors_(doctors)
  {
  }

  By by() const { return by_; }

  // .wav .bwf .w64 .aif .aiff .aifc .au .snd .caf, in any case.
  static bool hasAudioExtension(const std::filesystem::path& path);

  // Whether the regular file at PATH is one to diagnose. By first bytes, a
  // file too short to tell or that cannot be read is judged by its name:
  // what cannot be read is still reported.
  bool keeps(const std::filesystem::path& path) const;

private:
  By by_;
  std::span<const DoctorClass> doctors_;
};

}  // namespace auscult
