#include "repair/TreatmentCopyPlan.h"

#include "clinic/Clinic.h"
#include "repair/TreatmentOperation.h"
#include "support/RIFFFile.h"
#include "support/TemporaryFolder.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

namespace auscult::test {
namespace {

// The bytes a plan makes of FILE.
std::vector<uint8_t> planned(const CopyPlan& plan, const std::filesystem::path& file)
{
  const auto source = QORFileReader::open(file);
  const auto copy = QORFileReader::overPlan(*source, plan);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(copy->getData(bytes, copy->length()));
  return bytes;
}

// What a trial reads must be what the repair writes, byte for byte: the
// doctor's treatments, a rebuild, and a plan of them composed.
TEST(TreatmentCopyPlan, IsTheCopyTheRepairWrites)
{
  TemporaryFolder folder;
  const std::vector<uint8_t> audio(44, 0x31);
  const auto patient = folder.write("take.wav", RIFFFile()
                                                    .riffSize(12)  // too small: the data chunk lies beyond it
                                                    .chunk("fmt ", fmtPCM(1, 8000, 16))
                                                    .chunk("data", audio)
                                                    .chunk("LIST", Bytes().text("INFOISFT").u32le(3).text("ab").u8(0)));
  RecordingWindow window;
  Clinic clinic(window);
  clinic.admitPatient(patient);
  std::vector<std::shared_ptr<Treatment>> treatments = clinic.treatments();
  ASSERT_FALSE(treatments.empty());
  auto rebuild = std::make_shared<Treatment>();
  rebuild->setRewrite(true);
  treatments.push_back(rebuild);
  if (clinic.repairPlan())
    treatments.push_back(clinic.repairPlan());

  for (size_t i = 0; i < treatments.size(); ++i) {
    SCOPED_TRACE(treatments[i]->plainName());
    const auto source = QORFileReader::open(patient);
    const std::optional<CopyPlan> plan = TreatmentCopyPlan::of(*treatments[i], *source);
    ASSERT_TRUE(plan);
    const auto copy = folder / ("copy" + std::to_string(i) + ".wav");
    TreatmentOperation operation(patient, copy, treatments[i]);
    operation.run();
    ASSERT_FALSE(operation.error()) << operation.error()->localizedDescription();
    EXPECT_EQ(planned(*plan, patient), TemporaryFolder::read(copy));
  }
}

}  // namespace
}  // namespace auscult::test
