/*
 * Turns a file that no doctor recognised, but whose bytes look like audio, into a finding and,
 * where a usable reference is at hand, a treatment that writes a rebuilt copy. offer drives this:
 * it examines the remains, settles the sample rate and the reference, has likeReference build the
 * treatment, and only then swaps the last chart row for the finding. likeReference and asReading
 * each wrap a CopyPlan from SalvagePlan in a Treatment and return null when no plan can be made.
 * The class keeps no state, so everything passes through the arguments and the returned values.
 */
#include "clinic/ClinicSalvage.h"

#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "containers/AudioContainer.h"
#include "platform/FourCharCode.h"
#include "rebuild/QORAudioFileReader.h"
#include "salvage/SalvagePlan.h"
#include "salvage/SiblingSearch.h"

#include <cmath>
#include <fmt/format.h>

namespace auscult {
namespace {

// Joins the codes in the order the remains list them, as in "LIST, fact". The codes are bytes
// taken from the patient and end up in the finding's description, so each is escaped before it is
// joined.
std::string chunkNames(const LostHeader& remains)
{
  std::string names;
  for (const ChunkAfterAudio& chunk : remains.chunksAfter) {
    if (!names.empty())
      names += ", ";
    names += htmlEscape(stringWithFourCharCode(chunk.code));
  }
  return names;
}

// Call this once salvage.reference is settled: an empty one selects the plain title and adds the
// sentence that no reference was found. The remains must hold at least one reading, since front()
// of an empty list is undefined, and the first is presented as the likeliest, so their order
// matters.
std::shared_ptr<ErrorChartEntry> findingOf(const Salvage& salvage)
{
  const LostHeader& remains = salvage.remains;
  const RawReading& likeliest = remains.readings.front();
  std::string more = remains.chunksAfter.empty()
                         ? QORLocalizedString("Salvage_lostHeader_noChunksAfter")
                         : QORLocalizedFormat("Salvage_lostHeader_chunksAfter", remains.audioEnd, chunkNames(remains));
  if (salvage.reference.empty())
    more += " " + QORLocalizedString("Salvage_lostHeader_noReference");
  auto finding = ErrorChartEntry::entry();
  finding->setTitle(salvage.reference.empty()
                        ? localized("Salvage_lostHeader_title")
                        : localizedFormat("Salvage_lostHeader_titleWithReference",
                                          htmlEscape(salvage.reference.filename().string())));
  // The confidence is a fraction shown as a whole percentage: 0.876 becomes 87.6 and is rounded to
  // 88.
  finding->setDescription(localizedFormat("Salvage_lostHeader_description", remains.audioStart,
                                          std::string(nameOf(likeliest.encoding)), likeliest.channels,
                                          static_cast<int>(std::lround(likeliest.confidence * 100.0)), more));
  finding->setLevel(ChartEntryLevelError);
  return finding;
}

// Whether the recording at PATH is healthy: recognised and clean.
bool isHealthy(const std::filesystem::path& path, std::span<const DoctorClass> doctors)
{
  const std::unique_ptr<QORFileReader> file = QORFileReader::open(path);
  if (!file)
    return false;
  // This is a full diagnosis, not just a recognition test, so each candidate beside the patient
  // costs a whole examination.
  const Examination examination = Examination::of(*file, doctors);
  return !examination.doctorName.empty() && examination.verdict() == Verdict::done;
}

}  // namespace

ClinicSalvage::FolderLook ClinicSalvage::lookBeside(const std::filesystem::path& damaged,
                                                    std::span<const DoctorClass> doctors)
{
  FolderLook look;
  for (const std::filesystem::path& candidate : SiblingSearch::candidates(damaged)) {
    if (!isHealthy(candidate, doctors))
      continue;
    const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::open(candidate);
    // likeReference turns down a recording by this same test, so a candidate that fails it is
    // passed over here rather than offered and refused later.
    if (!reader || reader->format().bytesPerPacket == 0)
      continue;
    if (!look.rate && reader->sampleRate() > 0)
      look.rate = reader->sampleRate();
    look.reference = candidate;
    break;
  }
  return look;
}

std::optional<Salvage> ClinicSalvage::offer(Examination& examination, QORFileReader& patient,
                                           const SalvageOptions& options, std::span<const DoctorClass> doctors)
{
  // An empty doctorName is how Examination::of marks a file that nobody recognised. The chart must
  // hold a row because pop_back below removes one.
  if (!examination.doctorName.empty() || examination.chart.empty())
    return std::nullopt;
  std::optional<LostHeader> remains = LostHeader::examine(patient);
  if (!remains)
    return std::nullopt;
  Salvage salvage;
  salvage.remains = std::move(*remains);
  // A rate found in the patient's own remains comes first. Without one the rate stays at
  // SalvageRate's default of 48000 until the folder supplies a better one.
  if (salvage.remains.sampleRate) {
    salvage.rate = SalvageRate{*salvage.remains.sampleRate, "file"};
  }
  std::filesystem::path reference = options.like;
  // A reference named in the options wins, and the folder is then not searched, so it gives no
  // rate either. A patient without a path has no folder to search.
  if (reference.empty() && options.siblings && !patient.path().empty()) {
    const FolderLook look = lookBeside(patient.path(), doctors);
    if (look.rate && salvage.rate.from == "default")
      salvage.rate = SalvageRate{*look.rate, "folder"};
    reference = look.reference;
  }
  std::shared_ptr<Treatment> treatment;
  // No error is passed on: a reference that cannot serve leaves the treatment null, and the
  // finding is still made, worded as if there were no reference.
  if (!reference.empty())
    treatment = likeReference(patient, salvage.remains, reference, std::nullopt);
  if (treatment)
    salvage.reference = reference;
  // The finding takes the place of the "unknown format" row.
  examination.chart.pop_back();
  auto finding = findingOf(salvage);
  if (treatment) {
    // The finding and the list share one object, because Examination::withdraw looks for a
    // treatment by its address in both.
    finding->addTreatment(treatment);
    examination.treatments.push_back(treatment);
  }
  examination.chart.push_back(finding);
  return salvage;
}

std::shared_ptr<Treatment> ClinicSalvage::likeReference(QORFileReader& patient, const LostHeader& remains,
                                                        const std::filesystem::path& reference,
                                                        std::optional<uint64_t> start, QORError* error)
{
  const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::open(reference);
  if (!reader || reader->format().bytesPerPacket == 0) {
    report(error, QORError(QORLocalizedFormat("Salvage_error_reference", reference.string())));
    return nullptr;
  }
  // A start given by the caller wins over the aligned one. value_or evaluates its argument first,
  // so alignedStart runs in either case.
  const uint64_t audioStart = start.value_or(SalvagePlan::alignedStart(patient, remains, *reader));
  std::optional<CopyPlan> plan = SalvagePlan::likeReference(patient, remains, *reader, audioStart, error);
  if (!plan)
    return nullptr;
  const std::string name = reference.filename().string();
  auto treatment = std::make_shared<Treatment>();
  treatment->setName(localizedFormat("Salvage_treatment_likeReference_name", name));
  treatment->setDescription(localizedFormat("Salvage_treatment_likeReference_description", htmlEscape(name), audioStart));
  treatment->setRewrite(true);
  treatment->setPrognosis(TreatmentPrognosisGood);
  treatment->setCopyPlan(std::make_shared<const CopyPlan>(std::move(*plan)));
  return treatment;
}

// Needs no reference: the format comes from the reading and the rate from the caller. With less to
// go by than a healthy recording, the treatment carries a fair prognosis where likeReference gives
// a good one.
std::shared_ptr<Treatment> ClinicSalvage::asReading(QORFileReader& patient, const LostHeader& remains,
                                                    const RawReading& reading, double rate,
                                                    std::optional<uint64_t> start, QORError* error)
{
  std::optional<CopyPlan> plan = SalvagePlan::asReading(patient, remains, reading, rate, start, error);
  if (!plan)
    return nullptr;
  const std::string encoding(nameOf(reading.encoding));
  // For the texts only: the cast drops the fraction, so 44100.5 reads as 44100, while the plan
  // above was made with the full rate.
  const auto hertz = static_cast<long long>(rate);
  auto treatment = std::make_shared<Treatment>();
  treatment->setName(localizedFormat("Salvage_treatment_asReading_name", encoding, reading.channels, hertz));
  treatment->setDescription(localizedFormat("Salvage_treatment_asReading_description", start.value_or(remains.audioStart),
                                            encoding, reading.channels, hertz,
                                            nameOfContainer(SalvagePlan::containerFor(reading.encoding))));
  treatment->setRewrite(true);
  treatment->setPrognosis(TreatmentPrognosisFair);
  // The plan is moved from here and must not be read afterwards; holders of the treatment share it
  // as const.
  treatment->setCopyPlan(std::make_shared<const CopyPlan>(std::move(*plan)));
  return treatment;
}

}  // namespace auscult
