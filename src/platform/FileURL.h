#pragma once

#include "platform/QORError.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace auscult {

// File-system questions and moves on paths.
namespace FileURL {

// An existing regular file (after following links); a folder is not one.
bool existsAsFile(const std::filesystem::path& path);
bool getSizeOfFile(const std::filesystem::path& path, uint64_t& size, QORError* error = nullptr);
std::optional<std::chrono::system_clock::time_point> modificationDate(const std::filesystem::path& path);
// The size and modification date of a file in one look; nothing when it cannot be looked at.
struct SizeAndDate {
  uint64_t size = 0;
  std::chrono::system_clock::time_point modified;
};
std::optional<SizeAndDate> sizeAndDate(const std::filesystem::path& path);
// The last path component without its extension.
std::string filename(const std::filesystem::path& path);
// The read, write and execute bits of the file at PATH (after following links).
std::optional<std::filesystem::perms> permissions(const std::filesystem::path& path);
// A writable folder for temporary files.
std::filesystem::path temporaryDirectory();
// Creates PATH empty, readable and writable by its owner only; fails when it
// exists already.
bool createFile(const std::filesystem::path& path, QORError* error = nullptr);
// Renames FROM to TO, replacing a file at TO. Both lie on one file system, so
// the move is atomic: TO is either the old file or the new one.
bool moveTo(const std::filesystem::path& from, const std::filesystem::path& to, QORError* error = nullptr);
// Writes the folder's entry list to disk, so a completed rename survives a crash.
bool synchronizeFolder(const std::filesystem::path& folder, QORError* error = nullptr);

}  // namespace FileURL
}  // namespace auscult
