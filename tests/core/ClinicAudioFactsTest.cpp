/*
 * Writes WAVE bytes to a temporary file, admits it and checks the audio facts the clinic then
 * reports. The facts come from the doctor, from the lenient reader where the diagnosis stopped, or
 * stay empty for an unidentified file. Each test builds its own Admission, so no facts carry over
 * between tests.
 */
#include "clinic/Clinic.h"
#include "core/RecordingWindow.h"
#include "core/WAVEFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace auscult {
namespace {

using namespace test::wave;
using test::TemporaryFolder;

// The clinic is constructed on the window, so the window has to be declared before it.
struct Admission {
  TemporaryFolder folder;
  RecordingWindow window;
  Clinic clinic{window};

  const AudioFacts& admit(const std::vector<uint8_t>& bytes)
  {
    clinic.admitPatient(folder.write("take.wav", bytes));
    return clinic.audioFacts();
  }
};

TEST(ClinicAudioFacts, ComeFromTheDoctorOfASoundFile)
{
  // Six 16-bit samples are 12 bytes; two channels make 4-byte frames, hence 3 frames.
  Admission admission;
  const AudioFacts& facts = admission.admit(waveFile(joined({fmtChunk(2, 16), dataChunk(6)})));
  EXPECT_EQ(facts.container, FileContainer::WAVE);
  EXPECT_EQ(facts.encoding, 1u);
  EXPECT_EQ(facts.channels, 2u);
  EXPECT_EQ(facts.sampleRate, 8000.0);
  EXPECT_EQ(facts.bitsPerSample, 16u);
  EXPECT_EQ(facts.blockAlignment, 4u);
  EXPECT_EQ(facts.audioOffset, 12u + 24u + 8u);
  EXPECT_EQ(facts.audioLength, 12u);
  EXPECT_EQ(facts.frames, 3u);
  ASSERT_TRUE(facts.duration());
  EXPECT_DOUBLE_EQ(*facts.duration(), 3.0 / 8000.0);
}

// A RIFF size that ends the file early stops the diagnosis at the header;
// the rebuild's lenient reader still finds the audio.
TEST(ClinicAudioFacts, AreCompletedByTheLenientReaderWhereTheDiagnosisStopped)
{
  Admission admission;
  std::vector<uint8_t> file = waveFile(joined({fmtChunk(1, 16), dataChunk(8)}));
  // The size counts from byte 8, so the claimed end is byte 18, inside the fmt chunk that starts
  // at 12.
  file[4] = 10;  // RIFF size far below the file
  file[5] = file[6] = file[7] = 0;
  const AudioFacts& facts = admission.admit(file);
  EXPECT_EQ(facts.container, FileContainer::WAVE);
  EXPECT_EQ(facts.audioOffset, 12u + 24u + 8u);
  EXPECT_EQ(facts.audioLength, 16u);
  EXPECT_EQ(facts.frames, 8u);
  EXPECT_EQ(facts.channels, 1u);
}

TEST(ClinicAudioFacts, AreEmptyForAnUnidentifiedFileAndAfterEachAdmission)
{
  Admission admission;
  // A good file goes first, so that facts left over from it would show up below.
  admission.admit(waveFile(joined({fmtChunk(), dataChunk()})));
  const AudioFacts& facts = admission.admit({'a', 'b', 'c', 'd', 'e'});
  EXPECT_EQ(facts, AudioFacts{});
}

}  // namespace
}  // namespace auscult
