/*
 * Decides whether a file belongs in a batch, by its extension or by asking the doctors about its
 * first bytes. The second way falls back on the first when the file cannot be opened or is too
 * short.
 */
#include "clinic/AudioFileChoice.h"

#include "platform/QORFileReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace auscult {
namespace {

constexpr std::array<std::string_view, 9> kAudioExtensions = {".wav", ".bwf", ".w64", ".aif", ".aiff",
                                                              ".aifc", ".au", ".snd", ".caf"};

// Shorter than every doctor's magic number and form type.
constexpr uint64_t kShortestRecognisable = 12;

}  // namespace

bool AudioFileChoice::hasAudioExtension(const std::filesystem::path& path)
{
  // The extension keeps its dot, as the table's entries do: "take.WAV" gives ".wav". Going through
  // unsigned char matters, as tolower is undefined for negative values.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), extension) != kAudioExtensions.end();
}

bool AudioFileChoice::keeps(const std::filesystem::path& path) const
{
  if (by_ == By::name)
    return hasAudioExtension(path);
  std::unique_ptr<QORFileReader> file = QORFileReader::open(path);
  if (!file || file->length() < kShortestRecognisable)
    return hasAudioExtension(path);
  for (const DoctorClass& doctor : doctors_) {
    // Each test starts from the beginning, since the one before may have moved the position.
    if (doctor.canDiagnosePatient == nullptr || !file->setPositionToBeginning())
      continue;
    if (doctor.canDiagnosePatient(*file))
      return true;
  }
  // A readable file that no doctor recognises is left out, even when it is named .wav.
  return false;
}

}  // namespace auscult
