#pragma once

#include "chart/DataTreatment.h"
#include "chart/TreatmentOutcome.h"
#include "platform/CopyPlan.h"
#include "platform/QORLocalizedString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace auscult {

class Clinic;

enum TreatmentPrognosis : uint32_t {
  TreatmentPrognosisNone = 0,
  TreatmentPrognosisGood = 1,
  TreatmentPrognosisFair = 2,
  TreatmentPrognosisPoor = 3,
};

// One repair a doctor proposes: copy the file, cut or zero-extend it to
// fileLength (0 keeps the length), then write the patches in list order; or,
// with rewrite set, rebuild the file from its audio. Unchanged once the
// diagnosis has returned, so the repair thread may read it while a page
// renders it.
class Treatment {
public:
  Treatment();

  Clinic* clinic() const { return clinic_; }
  void setClinic(Clinic* clinic) { clinic_ = clinic; }
  const LocalizedText& name() const { return name_; }
  void setName(LocalizedText name) { name_ = std::move(name); }
  const LocalizedText& description() const { return description_; }
  void setDescription(LocalizedText description) { description_ = std::move(description); }
  // The name and the description without their markup, as the front ends
  // print them and the repair buttons show them.
  std::string plainName() const;
  std::string plainDescription() const;
  uint32_t prognosis() const { return prognosis_; }
  void setPrognosis(uint32_t prognosis) { prognosis_ = prognosis; }
  bool rewrite() const { return rewrite_; }
  void setRewrite(bool rewrite) { rewrite_ = rewrite; }
  uint64_t fileLength() const { return fileLength_; }
  void setFileLength(uint64_t fileLength) { fileLength_ = fileLength; }

  // The copy this treatment's trial found; not tried until a trial sets it.
  const TreatmentOutcome& outcome() const { return outcome_; }
  void setOutcome(TreatmentOutcome outcome) { outcome_ = std::move(outcome); }

  // A repair of several steps, composed into one plan over the file: the
  // copy is written as the plan says, with no patches or length of its own.
  const std::shared_ptr<const CopyPlan>& copyPlan() const { return copyPlan_; }
  void setCopyPlan(std::shared_ptr<const CopyPlan> plan) { copyPlan_ = std::move(plan); }
  // The treatments the plan applies, in order.
  const std::vector<std::shared_ptr<const Treatment>>& steps() const { return steps_; }
  void setSteps(std::vector<std::shared_ptr<const Treatment>> steps) { steps_ = std::move(steps); }

  uint64_t countOfDataTreatments() const { return dataTreatments_.size(); }
  const std::vector<std::shared_ptr<DataTreatment>>& dataTreatments() const { return dataTreatments_; }
  const std::shared_ptr<DataTreatment>& objectInDataTreatmentsAtIndex(uint64_t index) const
  {
    return dataTreatments_.at(index);
  }
  // Inserts before INDEX. Doctors insert at 0, so the list holds the patches
  // in the reverse of the order they were added.
  void insertObjectInDataTreatmentsAtIndex(std::shared_ptr<DataTreatment> patch, uint64_t index);

  // What the trial found, in words: "The copy will read as a sound file
  // with all 22,050 frames."; empty when nothing was tried.
  std::string outcomeText() const;

  // The HTML fragment that presents the treatment in the pages.
  std::string render() const;

  // The localization key of a prognosis, or nothing above Poor.
  static const char* prognosisKey(uint32_t prognosis);

private:
  Clinic* clinic_ = nullptr;  // not owned
  LocalizedText name_;
  LocalizedText description_;
  uint32_t prognosis_ = TreatmentPrognosisNone;
  bool rewrite_ = false;
  uint64_t fileLength_ = 0;
  std::vector<std::shared_ptr<DataTreatment>> dataTreatments_;
  TreatmentOutcome outcome_;
  std::shared_ptr<const CopyPlan> copyPlan_;
  std::vector<std::shared_ptr<const Treatment>> steps_;
};

}  // namespace auscult
