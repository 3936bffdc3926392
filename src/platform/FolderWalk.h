#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace auscult {

// One thing a folder walk found: a file, or something it cannot read as one.
struct FolderEntry {
  enum class Kind {
    file,              // a regular file, reached directly or through a link
    notAFile,          // a named pipe, a socket, a device: never opened
    unreachable,       // a link that leads nowhere or round in a loop, or stat refused
    unreadableFolder,  // a folder whose entries could not be listed
  };

  std::filesystem::path path;      // the path given, joined with the names below it
  std::filesystem::path relative;  // below the folder given; a file given by itself: its name
  Kind kind = Kind::file;
  std::string why;  // for anything but a file: what it is, or the system's reason
  bool given = false;  // one of the paths the walk was given, not found inside one
  std::filesystem::path asGiven{};  // for a path given: spelled as it was given (it may be relative)
  // For a file: its size and last modification (nanoseconds since the epoch) when the walk saw it.
  uint64_t size = 0;
  int64_t modified = 0;
};

// A path for the walk to start from: where it is, and how it was spelled
// (a list of paths may be relative to another folder or machine).
struct FolderRoot {
  std::filesystem::path path;
  std::filesystem::path asGiven;
};

// The files under a set of paths, found one at a time in a stable order:
// each path in the order given, each folder's entries sorted by name (byte
// order), depth first. Links are followed, but a folder already walked is
// never entered again, so a link back up the tree ends nothing and repeats
// nothing. Names starting with a dot are left out unless hidden ones are
// asked for; a path given is walked whatever its name. Only one folder's
// names are held per level, so a folder of any size is walked in the memory
// of its listing.
class FolderWalk {
public:
  // The next path to walk; nothing once there is none. Taken one at a time,
  // so a list of a million paths is never held whole.
  using RootSource = std::function<std::optional<FolderRoot>()>;

  explicit FolderWalk(std::vector<std::filesystem::path> roots, bool includeHidden = false);
  explicit FolderWalk(RootSource roots, bool includeHidden = false);

  // A folder the walk must not enter (where copies are being written).
  void exclude(const std::filesystem::path& folder);

  // The next entry that is not a folder; nothing when the walk is over.
  std::optional<FolderEntry> next();

  // The folder the last entry came from.
  const std::filesystem::path& currentFolder() const { return currentFolder_; }

private:
  using FolderID = std::pair<uint64_t, uint64_t>;  // device, inode

  struct Level {
    std::filesystem::path folder;
    std::filesystem::path relative;
    std::vector<std::string> names;
    size_t nextName = 0;
  };

  // Lists FOLDER onto the stack; an entry when it cannot be listed.
  std::optional<FolderEntry> enter(const std::filesystem::path& folder, const std::filesystem::path& relative);
  // What PATH is; a folder is entered and gives nothing. Below a ROOT folder
  // relative paths start afresh.
  std::optional<FolderEntry> visit(const std::filesystem::path& path, const std::filesystem::path& relative,
                                   bool root);

  RootSource roots_;
  bool includeHidden_;
  std::vector<Level> levels_;
  std::set<FolderID> walked_;
  std::filesystem::path currentFolder_;
};

}  // namespace auscult
