/*
 * Diagnoses one file with the first doctor that recognises it, and works out where its audio bytes
 * lie. Examination::of gathers the doctor's rows, facts and treatments, then lets the lenient
 * reader fill in the facts if the audio was not located. The AudioByteRange functions build on one
 * another: lenientlyRead asks the reader, of falls back on the facts, and heldBy may prefer a
 * longer range that the facts hold.
 */
#include "clinic/Examination.h"

#include "chart/ErrorChartEntry.h"
#include "rebuild/QORAudioFileReader.h"

#include <algorithm>

namespace auscult {
namespace {

// A doctor reads at least a magic number.
constexpr uint64_t kMinimumPatientLength = 4;

void appendError(Chart& chart, LocalizedText title, LocalizedText description)
{
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(std::move(title));
  entry->setDescription(std::move(description));
  chart.push_back(entry);
}

// Where the doctor could not find the audio (a damaged file whose walk
// stopped early), the rebuild's lenient reader often still can: it takes
// what the doctor left empty.
void completeFromLenientReader(AudioFacts& facts, QORFileReader& file)
{
  // Without a container there is nothing to complete, and a range that the doctor located in full
  // is left alone.
  if (!facts.container || (facts.audioOffset && facts.audioLength))
    return;
  const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::over(file);
  if (!reader)
    return;
  // value_or keeps what the doctor found and takes the reader's value only for an empty fact.
  facts.encoding = facts.encoding.value_or(reader->format().encoding);
  facts.channels = facts.channels.value_or(reader->numberOfChannels());
  facts.sampleRate = facts.sampleRate.value_or(reader->sampleRate());
  facts.bitsPerSample = facts.bitsPerSample.value_or(reader->bitDepth());
  const AudioFormatProperties properties = propertiesOfFormat(reader->format());
  facts.sampleKind = facts.sampleKind.value_or(properties.sampleKind);
  facts.byteOrder = facts.byteOrder.value_or(properties.byteOrder);
  // A bytesPerPacket of 0 is no usable alignment, so the fact stays empty rather than holding 0.
  if (!facts.blockAlignment && reader->format().bytesPerPacket != 0)
    facts.blockAlignment = reader->format().bytesPerPacket;
  // Offset and length are replaced together, even if the doctor found one of them, so that both
  // describe the same range.
  facts.audioOffset = reader->audioOffset();
  facts.audioLength = reader->audioLength();
  if (reader->length() > 0)
    facts.frames = static_cast<uint64_t>(reader->length());
}

}  // namespace

// Treatments are matched by address, so an equal but separate one stays. Both places must be
// cleared: verdict() asks whether the list is empty, while the findings keep treatments of their
// own.
void Examination::withdraw(const Treatment* treatment)
{
  std::erase_if(treatments, [treatment](const auto& offered) { return offered.get() == treatment; });
  for (const std::shared_ptr<ChartEntry>& entry : chart)
    if (auto* finding = dynamic_cast<ErrorChartEntry*>(entry.get()))
      finding->removeTreatment(treatment);
}

Examination Examination::of(QORFileReader& file, std::span<const DoctorClass> doctors)
{
  Examination examination;
  if (file.length() < kMinimumPatientLength) {
    appendError(examination.chart, localized("Clinic_error_notEnoughData_title"),
                localizedFormat("Clinic_error_notEnoughData_description", file.length()));
    return examination;
  }
  std::unique_ptr<Doctor> doctor;
  // The order of the table decides: the first doctor to accept the file gets it, and later ones
  // are not asked. Entries without a recognition function are passed over.
  for (const DoctorClass& doctorClass : doctors) {
    if (doctorClass.canDiagnosePatient != nullptr && doctorClass.canDiagnosePatient(file)) {
      doctor = doctorClass.create();
      break;
    }
  }
  if (!doctor) {
    // doctorName stays empty on this path, and this row is the last in the chart;
    // ClinicSalvage::offer relies on both when it replaces the row.
    appendError(examination.chart, localized("Clinic_unidentified_title"), localized("Clinic_unidentified_description"));
    return examination;
  }
  doctor->setChart(&examination.chart);
  doctor->setPatient(&file);
  examination.doctorName = doctor->name();
  auto identification = ChartEntry::entry();
  identification->setTitle(localizedFormat("Clinic_identifiedAs", examination.doctorName));
  // Added before diagnose, so that the identification stands ahead of the rows the doctor writes
  // into the same chart.
  examination.chart.push_back(identification);

  examination.completed = doctor->diagnose();
  // Facts and treatments are the outcome of the diagnosis, so they are fetched only after diagnose
  // has run, whether or not it completed.
  examination.facts = doctor->audioFacts();
  examination.treatments = doctor->treatments();
  completeFromLenientReader(examination.facts, file);
  return examination;
}

std::optional<AudioByteRange> AudioByteRange::lenientlyRead(QORFileReader& file)
{
  const std::unique_ptr<QORAudioFileReader> reader = QORAudioFileReader::over(file);
  if (!reader)
    return std::nullopt;
  return AudioByteRange{reader->audioOffset(), reader->audioLength()};
}

std::optional<AudioByteRange> AudioByteRange::of(QORFileReader& file, const AudioFacts& facts)
{
  if (std::optional<AudioByteRange> range = lenientlyRead(file))
    return range;
  if (facts.audioOffset && facts.audioLength)
    return AudioByteRange{*facts.audioOffset, *facts.audioLength};
  return std::nullopt;
}

std::optional<AudioByteRange> AudioByteRange::heldBy(QORFileReader& file, const AudioFacts& facts)
{
  std::optional<AudioByteRange> range = of(file, facts);
  // The held range wins only when strictly longer: against a range of 1000 bytes, 1500 held bytes
  // replace it and 1000 do not. With no range at all, any held one is taken.
  if (facts.heldAudioOffset && facts.heldAudioLength && (!range || *facts.heldAudioLength > range->length))
    range = AudioByteRange{*facts.heldAudioOffset, *facts.heldAudioLength};
  return range;
}

}  // namespace auscult
