/*
 * Checks what a doctor class inherits if it overrides nothing, which four-byte codes pass as chunk
 * types, and what the table of doctor classes holds. The table's order is part of the check, since
 * code that takes the first doctor to recognise a file depends on it.
 */
#include "doctors/Doctor.h"
#include "doctors/DoctorTable.h"
#include "platform/FourCharCode.h"

#include <gtest/gtest.h>

namespace auscult {
namespace {

TEST(Doctor, TheBaseClassRecognisesNothingAndDoesNothing)
{
  auto patient = QORFileReader::fromBytes({'R', 'I', 'F', 'F', 0, 0, 0, 0});
  EXPECT_FALSE(Doctor::canDiagnosePatient(*patient));
  Doctor doctor;
  Chart chart;
  doctor.setChart(&chart);
  doctor.setPatient(patient.get());
  EXPECT_EQ(doctor.name(), "");
  // Success here means only that nothing failed: the chart stays empty.
  EXPECT_TRUE(doctor.diagnose());
  EXPECT_TRUE(chart.empty());
  EXPECT_EQ(doctor.numberOfTreatments(), 0u);
  EXPECT_TRUE(doctor.treatments().empty());
}

TEST(Doctor, ChunkTypesArePrintableAscii)
{
  struct Case {
    uint32_t code;
    bool valid;
  };
  // The failing codes put a zero in each of the four byte positions in turn, then try 0x7F, 0x80,
  // 0xFF and 0x1F, the values around the printable range.
  const Case cases[] = {
      {fourCharCode("fmt "), true}, {fourCharCode("    "), true}, {fourCharCode("(c) "), true},
      {fourCharCode("~~~~"), true}, {0x00646174, false},         {0x64006174, false},
      {0x64610074, false},          {0x64617400, false},         {0x7F617461, false},
      {0x64617480, false},          {0xFF617461, false},         {0x1F617461, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code);
    EXPECT_EQ(Doctor::isChunkTypeValid(c.code), c.valid);
  }
}

TEST(DoctorTable, ListsTheNineDoctorsInOrder)
{
  const std::vector<std::string_view> expected = {"AIFFDoctor", "AUDoctor",   "BW64Doctor",  "CAFDoctor", "RF64Doctor",
                                                  "RIFXDoctor", "SDIIDoctor", "WAV64Doctor", "WAVEDoctor"};
  std::vector<std::string_view> names;
  for (const DoctorClass& doctorClass : doctorClasses())
    names.push_back(doctorClass.name);
  EXPECT_EQ(names, expected);
  // Index 6 is SDIIDoctor in the list above. Its entry has a name but no functions, so callers
  // must test the pointers before using them.
  const DoctorClass& sdii = doctorClasses()[6];
  EXPECT_EQ(sdii.canDiagnosePatient, nullptr);
  EXPECT_EQ(sdii.create, nullptr);
}

}  // namespace
}  // namespace auscult
