/*
 * Walks folder trees with a stack of levels instead of recursion. next() takes a name from the top
 * level or, with the stack empty, the next root; visit() looks at it and returns an entry, or
 * passes a folder to enter(), which pushes its names. walked_ is shared by all roots and holds the
 * folders entered or excluded, so exclude() must be called before the walk reaches the folder.
 */
#include "platform/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace auscult {
namespace {

std::string kindOfSpecialFile(mode_t mode)
{
  if (S_ISFIFO(mode))
    return "a named pipe (FIFO)";
  if (S_ISSOCK(mode))
    return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  return "not a regular file";
}

// The entries of an open folder, without "." and "..", sorted.
std::vector<std::string> sortedNames(DIR* folder, bool includeHidden)
{
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (!includeHidden && name.starts_with('.'))
      continue;
    names.emplace_back(name);
  }
  // readdir promises no order, so the stable order of the walk comes from here.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

FolderWalk::FolderWalk(std::vector<std::filesystem::path> roots, bool includeHidden)
    : FolderWalk(
          [roots = std::move(roots), next = size_t{0}]() mutable -> std::optional<FolderRoot> {
            // The lambda owns the list and its position in it, and so must be mutable.
            if (next == roots.size())
              return std::nullopt;
            const std::filesystem::path& root = roots[next++];
            return FolderRoot{root, root};
          },
          includeHidden)
{
}

FolderWalk::FolderWalk(RootSource roots, bool includeHidden) : roots_(std::move(roots)), includeHidden_(includeHidden)
{
}

void FolderWalk::exclude(const std::filesystem::path& folder)
{
  struct stat status {};
  // An excluded folder is entered in walked_, so visit() passes over it as one already walked. A
  // path that is no folder is ignored.
  if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    walked_.insert({status.st_dev, status.st_ino});
}

std::optional<FolderEntry> FolderWalk::enter(const std::filesystem::path& folder,
                                             const std::filesystem::path& relative)
{
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    // Saved first, since copying the paths into the entry may change errno.
    const int error = errno;
    return FolderEntry{folder, relative, FolderEntry::Kind::unreadableFolder, std::strerror(error)};
  }
  // The names are read in full here, so the folder is closed at once and a deep tree holds no
  // descriptors open.
  levels_.push_back(Level{folder, relative, sortedNames(listing, includeHidden_)});
  ::closedir(listing);
  return std::nullopt;
}

std::optional<FolderEntry> FolderWalk::visit(const std::filesystem::path& path, const std::filesystem::path& relative,
                                             bool root)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int error = errno;
    return FolderEntry{path, relative, FolderEntry::Kind::unreachable, std::strerror(error)};
  }
  if (S_ISDIR(status.st_mode)) {
    // Recorded before it is listed, so an unreadable folder is reported once even if several links
    // lead to it.
    if (!walked_.insert({status.st_dev, status.st_ino}).second)
      return std::nullopt;  // walked already: a link back up, or a second way in
    return enter(path, root ? std::filesystem::path() : relative);
  }
  if (!S_ISREG(status.st_mode))
    return FolderEntry{path, relative, FolderEntry::Kind::notAFile, kindOfSpecialFile(status.st_mode)};
  FolderEntry file{path, relative, FolderEntry::Kind::file, {}};
  file.size = static_cast<uint64_t>(status.st_size);
  // 2 seconds and 5 nanoseconds become 2000000005.
  file.modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  return file;
}

std::optional<FolderEntry> FolderWalk::next()
{
  for (;;) {
    // A loop, because a folder that was the last name in its parent leaves both levels finished.
    // An empty folder's level goes here too.
    while (!levels_.empty() && levels_.back().nextName == levels_.back().names.size())
      levels_.pop_back();
    if (levels_.empty()) {
      const std::optional<FolderRoot> root = roots_();
      if (!root)
        return std::nullopt;
      currentFolder_ = root->path.parent_path();
      if (std::optional<FolderEntry> entry = visit(root->path, root->path.filename(), true)) {
        entry->given = true;
        entry->asGiven = root->asGiven;
        return entry;
      }
      // The root was a folder, now on the stack, or one walked before; either way the loop looks
      // again.
      continue;
    }
    Level& level = levels_.back();
    const std::string& name = level.names[level.nextName++];
    // Copies: visit() may push a level and move the stack.
    const std::filesystem::path path = level.folder / name;
    const std::filesystem::path relative = level.relative / name;
    // Set before visit(), which may leave the level reference dangling.
    currentFolder_ = level.folder;
    if (std::optional<FolderEntry> entry = visit(path, relative, false))
      return entry;
  }
}

}  // namespace auscult
