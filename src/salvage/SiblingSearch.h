#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace auscult {

// The files beside a damaged recording that may be takes of the same
// recorder, the likeliest first: the same extension, then names of the same
// pattern ("Take 03" beside "Take 02"), then the nearest modification time,
// then the name. Bounded and the same every time: at most kMostNamesListed
// names of the folder are read, sorted, and at most kMostCandidates given.
class SiblingSearch {
public:
  static constexpr size_t kMostNamesListed = 200;
  static constexpr size_t kMostCandidates = 16;

  static std::vector<std::filesystem::path> candidates(const std::filesystem::path& damaged);
  // A name with its digits taken out: "Take 03.wav" and "Take 12.wav" share one.
  static std::string patternOf(const std::filesystem::path& name);
  // An extension an audio file of the containers read here has.
  static bool hasAudioExtension(const std::filesystem::path& path);
};

}  // namespace auscult
