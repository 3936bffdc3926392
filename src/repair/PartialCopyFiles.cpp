#include "repair/PartialCopyFiles.h"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>
#include <system_error>

namespace auscult {
namespace {

namespace fs = std::filesystem;

// At most this many bytes of the destination's name, so that the hidden name
// stays within the 255-byte name limit of common file systems.
constexpr size_t kMaximumNameBytes = 200;
constexpr size_t kRandomDigits = 16;
constexpr std::string_view kSuffix = ".auscult-partial";

std::string prefixFor(const fs::path& destination)
{
  return "." + destination.filename().string().substr(0, kMaximumNameBytes) + ".";
}

bool isRandomPart(std::string_view text)
{
  return text.size() == kRandomDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// NAME is PREFIX, 16 lowercase hexadecimal digits and the suffix.
bool followsPattern(std::string_view name, std::string_view prefix)
{
  if (name.size() != prefix.size() + kRandomDigits + kSuffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(kSuffix))
    return false;
  return isRandomPart(name.substr(prefix.size(), kRandomDigits));
}

}  // namespace

std::string PartialCopyFiles::nameFor(const fs::path& destination, const std::string& random)
{
  return prefixFor(destination) + random + std::string(kSuffix);
}

fs::path PartialCopyFiles::folderOf(const fs::path& destination)
{
  const fs::path folder = destination.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::vector<fs::path> PartialCopyFiles::leftBeside(const fs::path& destination)
{
  const std::string prefix = prefixFor(destination);
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator entries(folderOf(destination), error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code ignored;
    // symlink_status: a link of that name is not a file this program made.
    if (followsPattern(entries->path().filename().string(), prefix) && entries->is_regular_file(ignored) &&
        !entries->is_symlink(ignored))
      found.push_back(entries->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

PartialCopyFiles::Removal PartialCopyFiles::remove(const std::vector<fs::path>& files)
{
  Removal removal;
  for (const fs::path& file : files) {
    std::error_code error;
    if (fs::remove(file, error))
      removal.removed.push_back(file);
    else if (error)
      removal.failures.push_back(fmt::format("{}: {}", file.string(), error.message()));
  }
  return removal;
}

}  // namespace auscult
