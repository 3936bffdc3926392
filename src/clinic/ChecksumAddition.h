#pragma once

#include "chart/AudioFacts.h"
#include "chart/Treatment.h"
#include "doctors/DoctorTable.h"
#include "platform/QORFileReader.h"

#include <memory>
#include <span>
#include <string>

namespace auscult {

// The copy of a WAVE file (RF64 and BW64 too) with an MD5 chunk of its
// audio appended, in the little-endian order the archive tools write, as
// one plan over the patient: the copy a treatment makes, or the patient
// itself unchanged. A stored checksum that does not match the audio is
// the evidence that the audio changed: it is never replaced.
class ChecksumAddition {
public:
  enum class Outcome {
    planned,               // treatment() writes the copy with the chunk
    alreadyStored,         // the patient's MD5 chunk matches its audio: nothing to add
    notWAVE,               // the MD5 chunk is a WAVE convention
    storedChecksumDiffers, // the patient's MD5 chunk matches its audio in neither order
    cannotPlan,            // the copy or its audio cannot be read, or it would outgrow its size fields
  };

  // Plans the copy TREATMENT (null: none) makes of PATIENT, whose diagnosis
  // gave FACTS, with the chunk added.
  static ChecksumAddition of(QORFileReader& patient, const AudioFacts& facts,
                             const std::shared_ptr<const Treatment>& treatment,
                             std::span<const DoctorClass> doctors = doctorClasses());

  Outcome outcome() const { return outcome_; }
  // The treatment that writes the copy; null unless planned.
  const std::shared_ptr<Treatment>& treatment() const { return treatment_; }
  // The fingerprint of the copy's audio, in lower-case hex, when planned.
  const std::string& audioMD5() const { return audioMD5_; }

private:
  Outcome outcome_ = Outcome::cannotPlan;
  std::shared_ptr<Treatment> treatment_;
  std::string audioMD5_;
};

}  // namespace auscult
