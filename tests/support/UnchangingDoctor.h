#pragma once

#include "chart/ErrorChartEntry.h"
#include "doctors/DoctorTable.h"
#include "support/Bytes.h"

#include <memory>
#include <string>
#include <vector>

namespace auscult::test {

// A doctor for files that start with "SAME": it finds one fault and proposes
// one treatment for it that patches nothing, keeps the length and rebuilds
// nothing, a repair that would leave the file as it is. No real doctor
// proposes one, but any could.
class UnchangingDoctor : public Doctor {
public:
  static constexpr const char* kTreatmentName = "Leave as it is";

  static bool canDiagnosePatient(QORFileReader& patient)
  {
    uint32_t magic = 0;
    patient.setPositionToBeginning();
    patient.getIntValue(magic);
    return magic == 0x454D4153;  // "SAME" read little-endian
  }
  static std::unique_ptr<Doctor> create() { return std::make_unique<UnchangingDoctor>(); }
  static constexpr DoctorClass doctorClass() { return {"UnchangingDoctor", &canDiagnosePatient, &create}; }
  static std::vector<uint8_t> patient() { return Bytes().text("SAME").zeros(4).data(); }

  std::string name() const override { return "Unchanging"; }
  bool diagnose() override
  {
    auto finding = ErrorChartEntry::entry();
    auto treatment = std::make_shared<Treatment>();
    treatment->setName(LocalizedText(kTreatmentName));
    addTreatment(treatment, *finding);
    appendEntry(finding);
    return true;
  }
};

}  // namespace auscult::test
