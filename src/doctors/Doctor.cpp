#include "doctors/Doctor.h"

#include "containers/ChunkLayout.h"

namespace auscult {

bool Doctor::canDiagnosePatient(QORFileReader&)
{
  return false;
}

bool Doctor::isChunkTypeValid(uint32_t code)
{
  return isChunkIDValid(code);
}

void Doctor::addTreatment(const std::shared_ptr<Treatment>& treatment, ErrorChartEntry& finding)
{
  treatments_.push_back(treatment);
  finding.addTreatment(treatment);
}

}  // namespace auscult
