/*
 * Ranks the audio files in a damaged recording's folder by how likely they are to share its
 * format. The folder's names are gathered and filtered, each survivor becomes a Candidate holding
 * its points of likeness, and the sort key of those points puts the list in order before it is cut
 * to its limit. Extensions and name patterns are compared in lower case on both sides, so "TAKE
 * 03.WAV" matches "Take 02.wav".
 */
#include "salvage/SiblingSearch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

namespace auscult {
namespace {

constexpr std::array<std::string_view, 12> kAudioExtensions = {
    ".wav", ".wave", ".bwf", ".rf64", ".w64", ".aif", ".aiff", ".aifc", ".caf", ".au", ".snd", ".bw64"};

std::string lowered(std::string text)
{
  // The lambda takes an unsigned char because tolower is undefined for negative values, which a
  // plain char can give for bytes past 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct Candidate {
  std::filesystem::path path;
  bool sameExtension = false;
  bool samePattern = false;
  std::filesystem::file_time_type::duration distance{};

  // The flags are negated because false sorts before true: beside "Take 02.wav", "Take 03.wav"
  // starts with (false, false) and comes before "Take 03.aif" with (true, false). The name settles
  // ties.
  auto key() const { return std::make_tuple(!sameExtension, !samePattern, distance, path.filename().string()); }
};

}  // namespace

bool SiblingSearch::hasAudioExtension(const std::filesystem::path& path)
{
  const std::string extension = lowered(path.extension().string());
  return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), extension) != kAudioExtensions.end();
}

std::string SiblingSearch::patternOf(const std::filesystem::path& name)
{
  std::string pattern;
  for (char c : lowered(name.stem().string()))
    if (std::isdigit(static_cast<unsigned char>(c)) == 0)
      pattern += c;
  return pattern;
}

std::vector<std::filesystem::path> SiblingSearch::candidates(const std::filesystem::path& damaged)
{
  std::error_code error;
  // A bare file name has an empty parent path, which stands for the current folder.
  const std::filesystem::path folder = damaged.parent_path().empty() ? "." : damaged.parent_path();
  std::vector<std::filesystem::path> names;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (names.size() >= kMostNamesListed)
      break;
    names.push_back(entry->path());
  }
  std::sort(names.begin(), names.end());

  const std::string extension = lowered(damaged.extension().string());
  const std::string pattern = patternOf(damaged.filename());
  const auto damagedTime = std::filesystem::last_write_time(damaged, error);
  std::vector<Candidate> candidates;
  for (const std::filesystem::path& path : names) {
    const std::string name = path.filename().string();
    // Compares file names, not whole paths, since the listed paths may be spelled differently from
    // the given one ("./a.wav" for "a.wav").
    if (name.empty() || name.front() == '.' || path.filename() == damaged.filename() || !hasAudioExtension(path) ||
        !std::filesystem::is_regular_file(path, error))
      continue;
    Candidate candidate;
    candidate.path = path;
    candidate.sameExtension = lowered(path.extension().string()) == extension;
    candidate.samePattern = patternOf(path.filename()) == pattern;
    const auto time = std::filesystem::last_write_time(path, error);
    if (!error) {
      const auto difference = time - damagedTime;
      // The size of the gap counts, not its direction: takes a minute before and a minute after
      // rank alike.
      candidate.distance = difference < difference.zero() ? -difference : difference;
    }
    candidates.push_back(std::move(candidate));
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.key() < b.key(); });
  std::vector<std::filesystem::path> paths;
  for (size_t i = 0; i < candidates.size() && i < kMostCandidates; ++i)
    paths.push_back(candidates[i].path);
  return paths;
}

}  // namespace auscult
