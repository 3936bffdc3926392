#include "doctors/Doctor.h"

namespace auscult {

bool Doctor::canDiagnosePatient(QORFileReader&)
{
  return false;
}

bool Doctor::isChunkTypeValid(uint32_t code)
{
  for (int shift = 0; shift < 32; shift += 8) {
    const auto byte = static_cast<uint8_t>(code >> shift);
    if (byte < 0x20 || byte > 0x7E)
      return false;
  }
  return true;
}

void Doctor::addTreatment(const std::shared_ptr<Treatment>& treatment, ErrorChartEntry& finding)
{
  treatments_.push_back(treatment);
  finding.addTreatment(treatment);
}

}  // namespace auscult
