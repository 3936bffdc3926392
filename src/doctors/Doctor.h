#pragma once

#include "chart/AudioFacts.h"
#include "chart/ChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/NoteChartEntry.h"
#include "chart/Treatment.h"
#include "platform/QORFileReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// Analyses one file of one container format: appends its findings to the
// chart and collects the treatments it proposes. A doctor never throws;
// every defect is an entry.
class Doctor {
public:
  Doctor() = default;
  virtual ~Doctor() = default;
  Doctor(const Doctor&) = delete;
  Doctor& operator=(const Doctor&) = delete;

  // The base class recognises nothing; each format doctor has its own static
  // canDiagnosePatient, listed in the doctor table.
  static bool canDiagnosePatient(QORFileReader& patient);

  Chart* chart() const { return chart_; }
  void setChart(Chart* chart) { chart_ = chart; }
  QORFileReader* patient() const { return patient_; }
  void setPatient(QORFileReader* patient) { patient_ = patient; }

  // The doctor's display name, put into the identification row.
  virtual std::string name() const { return {}; }
  // Walks the patient; true when the walk reached its end, false when it
  // stopped at an error.
  virtual bool diagnose() { return true; }

  uint64_t numberOfTreatments() const { return treatments_.size(); }
  const std::shared_ptr<Treatment>& treatmentAtIndex(uint64_t index) const { return treatments_.at(index); }
  const std::vector<std::shared_ptr<Treatment>>& treatments() const { return treatments_; }

  // Each byte of the code is printable ASCII, blank included.
  static bool isChunkTypeValid(uint32_t code);

  // -- Findings, treatments and patches, made alike by every doctor.

  // A finding row titled by TITLE_KEY.
  static std::shared_ptr<ErrorChartEntry> makeFinding(std::string_view titleKey, LocalizedText description,
                                                      uint32_t level);
  // A note row titled by TITLE_KEY: unusual but harmless, it never changes the verdict.
  static std::shared_ptr<NoteChartEntry> makeNote(std::string_view titleKey, LocalizedText description);
  // A treatment; an empty NAME_KEY keeps the default name.
  static std::shared_ptr<Treatment> makeTreatment(std::string_view nameKey, std::string_view descriptionKey,
                                                  uint32_t prognosis);
  // Adds the patch that writes DATA at POSITION. Patches go in at index 0, so
  // the list holds them in reverse order of adding.
  static void addPatch(Treatment& treatment, uint64_t position, std::vector<uint8_t> data);
  // Flags ENTRY with the error note NOTE_KEY names and raises its level to
  // LEVEL; a flag never lowers a level.
  static void flag(ChartEntry& entry, std::string_view noteKey, uint32_t level);
  // The same with a note made otherwise (a formatted text, say).
  static void flagWithNote(ChartEntry& entry, LocalizedText note, uint32_t level);

  // Has ROW (a finding or a note about a chunk) appended right after the
  // next entry the walk appends: a reader returns its chunk's row, and what
  // it found about the chunk follows that row.
  void appendAfterNextEntry(std::shared_ptr<ChartEntry> row) { followers_.push_back(std::move(row)); }

  // Lists TREATMENT with the doctor and attaches it to the finding it repairs.
  void addTreatment(const std::shared_ptr<Treatment>& treatment, ErrorChartEntry& finding);

  // What the audio is, as far as the diagnosis read it.
  const AudioFacts& audioFacts() const { return audioFacts_; }

protected:
  // Appends ENTRY, then the rows waiting to follow the next entry.
  void appendEntry(std::shared_ptr<ChartEntry> entry);
  AudioFacts& facts() { return audioFacts_; }

  // How far the chart and the list of treatments have grown.
  struct Place {
    size_t rows = 0;
    size_t treatments = 0;
  };
  Place place() const;
  // Moves the rows and treatments made since SINCE back to TO, ahead of those
  // made in between: a finding about the file's header that only the walk
  // could judge still leads the chart, and its treatments lead the list.
  void moveAhead(Place since, Place to);

private:
  Chart* chart_ = nullptr;           // the clinic's chart, not owned
  QORFileReader* patient_ = nullptr;  // not owned
  std::vector<std::shared_ptr<Treatment>> treatments_;
  AudioFacts audioFacts_;
  std::vector<std::shared_ptr<ChartEntry>> followers_;
};

}  // namespace auscult
