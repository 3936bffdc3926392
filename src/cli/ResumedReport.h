#pragma once

#include "platform/FolderWalk.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace auscult {

// A JSON Lines report that a run of `check` goes on with: the files it
// holds are passed over while they keep the size and modification time the
// report gives them, and the charts of the others are appended. A run that
// was killed may have left half a line at the end: it is cut off before
// anything is appended. A file checked again because it changed loses its
// old line when the run ends, so the report holds each file once.
class ResumedReport {
public:
  // Why a report could not be taken up.
  struct Failure {
    std::string reason;
    bool notAReport = false;  // it holds a line other than a chart before its last
  };

  // Opens REPORT (created when missing) and reads the lines it holds. On
  // failure nothing is returned and FAILURE says why.
  static std::optional<ResumedReport> open(const std::filesystem::path& report, Failure& failure);

  ResumedReport(ResumedReport&& other) noexcept;
  ResumedReport& operator=(ResumedReport&&) = delete;
  ~ResumedReport();

  // Whether ENTRY is a file the report holds as it is now: no need to check it again.
  bool holds(const FolderEntry& entry);

  // Appends one chart (a whole line).
  void append(std::string_view line);
  void flush();
  // Drops the lines of files checked again and closes the report; false
  // when it could not be written (ERROR says why).
  bool close(std::string& error);

  // The exit status of the worst line the report holds: 0 done, 1 flawed
  // or repairable, 2 broken or failed (and -1 with no line kept).
  int worstKeptStatus() const;
  size_t linesKept() const { return lines_.size(); }

private:
  struct Line {
    uint64_t size = 0;
    std::optional<int64_t> modified;
    int status = 0;
    bool checkedAgain = false;
  };

  ResumedReport(std::filesystem::path path, std::FILE* file, uint64_t oldLength,
                std::unordered_map<std::string, Line> lines);
  bool dropLinesCheckedAgain(std::string& error);

  std::filesystem::path path_;
  std::FILE* file_;
  uint64_t oldLength_;  // the bytes of whole lines the report held before
  std::unordered_map<std::string, Line> lines_;  // by the "file" of each line
  bool anyCheckedAgain_ = false;
};

}  // namespace auscult
