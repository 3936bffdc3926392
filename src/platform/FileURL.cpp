/*
 * Answers questions about paths through stat, which follows links, and does the separate steps of
 * putting a file in place: creating it, renaming it and syncing its folder. Functions with an
 * error parameter report errno there and return false; those returning an optional give nothing
 * and drop the reason.
 */
#include "platform/FileURL.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace auscult::FileURL {

bool existsAsFile(const std::filesystem::path& path)
{
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool getSizeOfFile(const std::filesystem::path& path, uint64_t& size, QORError* error)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    report(error, QORError::fromErrno(path, "QORError_open", errno));
    return false;
  }
  size = static_cast<uint64_t>(status.st_size);
  return true;
}

std::optional<std::chrono::system_clock::time_point> modificationDate(const std::filesystem::path& path)
{
  const std::optional<SizeAndDate> status = sizeAndDate(path);
  if (!status)
    return std::nullopt;
  return status->modified;
}

std::optional<SizeAndDate> sizeAndDate(const std::filesystem::path& path)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return std::nullopt;
  // Added up in nanoseconds, then cast to the system clock's own unit, which may be coarser.
  const auto since = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  return SizeAndDate{static_cast<uint64_t>(status.st_size),
                     std::chrono::system_clock::time_point(
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(since))};
}

std::string filename(const std::filesystem::path& path)
{
  // Only the last extension goes: "take.tar.gz" gives "take.tar".
  return path.stem().string();
}

std::filesystem::path temporaryDirectory()
{
  std::error_code ignored;
  // With an error code the call returns an empty path on failure instead of throwing, which leads
  // to the fallback.
  std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  return folder.empty() ? std::filesystem::path("/tmp") : folder;
}

std::optional<std::filesystem::perms> permissions(const std::filesystem::path& path)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return std::nullopt;
  // st_mode also holds the file type and the set-ID and sticky bits; the mask drops them.
  return std::filesystem::perms(status.st_mode) & std::filesystem::perms::all;
}

bool createFile(const std::filesystem::path& path, QORError* error)
{
  // Private from the start: nobody else reads a file that is half written.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  // O_EXCL makes open fail when the name is taken, so an existing file is never emptied or reused.
  if (descriptor < 0) {
    report(error, QORError::fromErrno(path, "QORError_create", errno));
    return false;
  }
  ::close(descriptor);
  return true;
}

bool moveTo(const std::filesystem::path& from, const std::filesystem::path& to, QORError* error)
{
  if (::rename(from.c_str(), to.c_str()) != 0) {
    report(error, QORError::fromErrno(to, "QORError_move", errno));
    return false;
  }
  return true;
}

bool synchronizeFolder(const std::filesystem::path& folder, QORError* error)
{
  // A bare file name has an empty parent path, which stands for the current folder.
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    report(error, QORError::fromErrno(folder, "QORError_write", errno));
    return false;
  }
  const bool synced = ::fsync(descriptor) == 0;
  // Kept before close(), which may change errno; it is used only when fsync failed.
  const int reason = errno;
  ::close(descriptor);
  if (!synced)
    report(error, QORError::fromErrno(folder, "QORError_write", reason));
  return synced;
}

}  // namespace auscult::FileURL
