#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace auscult {

// The hidden files a copy is built in before it is renamed over its
// destination: ".NAME.RANDOM.auscult-partial" in the destination's folder,
// NAME the destination's name (at most 200 bytes of it) and RANDOM 16
// hexadecimal digits. A repair that runs to its end, or fails, removes its
// own; one that was killed, or lost its power, leaves it behind, and such
// files are found by the destination's pattern and shown before they are
// removed, never removed silently.
class PartialCopyFiles {
public:
  // The hidden file's name for DESTINATION with the random part RANDOM.
  static std::string nameFor(const std::filesystem::path& destination, const std::string& random);
  // The folder DESTINATION lies in ("." for a bare name).
  static std::filesystem::path folderOf(const std::filesystem::path& destination);

  // The regular files beside DESTINATION whose names follow its pattern,
  // sorted by name. A folder that cannot be read holds none.
  static std::vector<std::filesystem::path> leftBeside(const std::filesystem::path& destination);

  // Removes FILES; the reason each that could not be removed was kept.
  struct Removal {
    std::vector<std::filesystem::path> removed;
    std::vector<std::string> failures;  // "PATH: REASON"
  };
  static Removal remove(const std::vector<std::filesystem::path>& files);
};

}  // namespace auscult
