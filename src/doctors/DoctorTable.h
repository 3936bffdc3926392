#pragma once

#include "doctors/Doctor.h"

#include <memory>
#include <span>
#include <string_view>

namespace auscult {

// A doctor class as admission sees it: its name, its recognition test and
// its factory. A name with no class behind it has neither.
struct DoctorClass {
  std::string_view name;
  bool (*canDiagnosePatient)(QORFileReader& patient) = nullptr;
  std::unique_ptr<Doctor> (*create)() = nullptr;
};

// The doctors in the fixed order admission tries them.
std::span<const DoctorClass> doctorClasses();

}  // namespace auscult
