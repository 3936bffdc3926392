/*
 * Plans a WAVE copy that ends in an MD5 chunk of its own audio, without writing a file. The
 * patient's facts first rule out other containers and files that already hold a checksum. A copy
 * plan is then taken from the treatment, or from the whole source, and read back through a reader
 * over that plan, so that the digest covers the audio as the copy will have it. The chunk and the
 * grown size field go into the same plan, which is handed on as a new treatment.
 */
#include "clinic/ChecksumAddition.h"

#include "clinic/DeepCheck.h"
#include "clinic/Examination.h"
#include "containers/ContainerHeaders.h"
#include "metadata/AudioChecksumChunk.h"
#include "platform/ByteOrder.h"
#include "repair/TreatmentCopyPlan.h"

namespace auscult {
namespace {

constexpr uint64_t kLargestRIFFSize = 0xFFFFFFFF;

bool isWAVE(const std::optional<FileContainer>& container)
{
  return container == FileContainer::WAVE || container == FileContainer::RF64 || container == FileContainer::BW64;
}

// The MD5 chunk for DIGEST: header and 16 bytes, no pad needed.
std::vector<uint8_t> checksumChunk(const MD5Digest::Value& digest)
{
  std::vector<uint8_t> chunk = bigEndianBytes(fourCharCode("MD5 "));
  appendUnsigned(chunk, AudioChecksumChunk::kLength, 4, ByteOrder::little);
  const std::array<uint8_t, 16> bytes = AudioChecksumChunk::bytesFor(digest);
  chunk.insert(chunk.end(), bytes.begin(), bytes.end());
  return chunk;
}

// PLAN with CHUNK appended at an even offset and the container's size
// fields grown to match: the RIFF size, or for RF64 and BW64 the ds64's.
bool appendChunk(CopyPlan& plan, QORFileReader& copy, FileContainer container, const std::vector<uint8_t>& chunk)
{
  // PLAN is changed before the checks below, so after a false return it must be dropped, as of()
  // does.
  if (plan.length() % 2 != 0)
    plan.addZeros(1);  // the pad byte the last chunk left out
  plan.addBytes(chunk);
  // The size leaves out the preamble, 8 bytes in RIFF: a 1,000-byte file with the 24-byte chunk
  // added stores 1,024 - 8 = 1,016.
  const uint64_t riffSize = plan.length() - riff::kPreamble;
  if (container == FileContainer::WAVE) {
    if (riffSize > kLargestRIFFSize)
      return false;
    plan.overwrite(riff::kSizePosition, bytesOfUnsigned(riffSize, 4, ByteOrder::little));
    return true;
  }
  // RF64 and BW64 keep their 64-bit size in the ds64 chunk, looked for at its fixed position;
  // without it there is no field to grow.
  uint32_t ds64 = 0;
  if (!copy.setPosition(rf64::kDS64Position) || !copy.getIntValue(ds64) || byteReversed(ds64) != rf64::kDS64)
    return false;
  plan.overwrite(rf64::kDataPosition + rf64::kRIFFSizeOffset, bytesOfUnsigned(riffSize, 8, ByteOrder::little));
  return true;
}

}  // namespace

ChecksumAddition ChecksumAddition::of(QORFileReader& patient, const AudioFacts& facts,
                                      const std::shared_ptr<const Treatment>& treatment,
                                      std::span<const DoctorClass> doctors)
{
  // The outcome starts as cannotPlan, so the bare returns below report that.
  ChecksumAddition addition;
  if (!isWAVE(facts.container)) {
    addition.outcome_ = Outcome::notWAVE;
    return addition;
  }
  // Judged on the patient, not on the copy: a stored checksum ends the planning even when a
  // treatment is given.
  if (facts.storedAudioMD5) {
    const DeepCheckResult patientAudio = DeepCheck::run(patient, facts);
    if (!patientAudio.storedChecksum) {
      addition.outcome_ = Outcome::cannotPlan;
      return addition;
    }
    addition.outcome_ = patientAudio.storedChecksum->matchingOrder ? Outcome::alreadyStored
                                                                   : Outcome::storedChecksumDiffers;
    return addition;
  }

  std::optional<CopyPlan> plan =
      treatment ? TreatmentCopyPlan::of(*treatment, patient) : CopyPlan::wholeSource(patient.length());
  if (!plan)
    return addition;
  const std::unique_ptr<QORFileReader> copy = QORFileReader::overPlan(patient, *plan);
  // Examined anew because a treatment may change the container or where the audio lies, and FACTS
  // describes the patient, not the copy.
  const Examination examination = Examination::of(*copy, doctors);
  if (!isWAVE(examination.facts.container))
    return addition;
  const DeepCheckResult copyAudio = DeepCheck::run(*copy, examination.facts);
  if (!copyAudio.audioMD5 || !appendChunk(*plan, *copy, *examination.facts.container, checksumChunk(*copyAudio.audioMD5)))
    return addition;

  auto added = std::make_shared<Treatment>();
  added->setName(localized("Clinic_treatment_addChecksum_name"));
  added->setDescription(localized("Clinic_treatment_addChecksum_description"));
  added->setPrognosis(TreatmentPrognosisGood);
  added->setCopyPlan(std::make_shared<const CopyPlan>(std::move(*plan)));
  // ClinicRepair::startAddition checks these steps against the patient's treatments before it
  // accepts the addition.
  if (treatment)
    added->setSteps({treatment});
  addition.treatment_ = std::move(added);
  addition.audioMD5_ = copyAudio.audioMD5Text();
  addition.outcome_ = Outcome::planned;
  return addition;
}

}  // namespace auscult
