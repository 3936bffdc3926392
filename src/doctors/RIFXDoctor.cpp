#include "doctors/RIFXDoctor.h"

#include "containers/ContainerHeaders.h"
#include "platform/ByteOrder.h"

namespace auscult {

bool RIFXDoctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;  // a patient shorter than 4 bytes keeps 0
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == rifx::kMagic;
}

}  // namespace auscult
