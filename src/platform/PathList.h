#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace auscult {

// Paths read one at a time from a list such as `find` prints: one a line,
// or ended by NUL bytes (`find -print0`), told apart by whether the first
// block read holds a NUL. Empty entries are passed over. Only the block in
// hand is held, so a list of any length is read in little memory.
class PathList {
public:
  // Reads STREAM, which the caller keeps open and closes.
  explicit PathList(std::FILE* stream) : stream_(stream) {}

  // The next path; nothing at the end of the list or when reading fails
  // (failed() tells which).
  std::optional<std::filesystem::path> next();
  bool failed() const { return failed_; }

private:
  bool fill();

  std::FILE* stream_;
  std::string block_;
  size_t position_ = 0;
  std::optional<char> separator_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace auscult
