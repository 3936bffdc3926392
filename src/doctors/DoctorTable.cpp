/*
 * Holds the fixed table that pairs each doctor's name with its recognition test and its factory.
 * The array's size is written out, so a new row needs the count raised too.
 */
#include "doctors/DoctorTable.h"

#include "doctors/AIFFDoctor.h"
#include "doctors/AUDoctor.h"
#include "doctors/CAFDoctor.h"
#include "doctors/RF64Doctor.h"
#include "doctors/RIFXDoctor.h"
#include "doctors/WAV64Doctor.h"
#include "doctors/WAVEDoctor.h"

#include <array>

namespace auscult {
namespace {

// Returning the base pointer gives every factory the same signature, so its address fits
// DoctorClass::create.
template <typename SomeDoctor>
std::unique_ptr<Doctor> make()
{
  return std::make_unique<SomeDoctor>();
}

// The order matters: the first class that recognises the file diagnoses it.
// "SDIIDoctor" has no class and always declines.
const std::array<DoctorClass, 9> kDoctorClasses = {{
    {"AIFFDoctor", &AIFFDoctor::canDiagnosePatient, &make<AIFFDoctor>},
    {"AUDoctor", &AUDoctor::canDiagnosePatient, &make<AUDoctor>},
    {"BW64Doctor", &BW64Doctor::canDiagnosePatient, &make<BW64Doctor>},
    {"CAFDoctor", &CAFDoctor::canDiagnosePatient, &make<CAFDoctor>},
    {"RF64Doctor", &RF64Doctor::canDiagnosePatient, &make<RF64Doctor>},
    {"RIFXDoctor", &RIFXDoctor::canDiagnosePatient, &make<RIFXDoctor>},
    {"SDIIDoctor", nullptr, nullptr},
    {"WAV64Doctor", &WAV64Doctor::canDiagnosePatient, &make<WAV64Doctor>},
    {"WAVEDoctor", &WAVEDoctor::canDiagnosePatient, &make<WAVEDoctor>},
}};

}  // namespace

// The span views a static array and stays valid after the call. One row has null pointers, so
// callers must test them before calling through.
std::span<const DoctorClass> doctorClasses()
{
  return kDoctorClasses;
}

}  // namespace auscult
