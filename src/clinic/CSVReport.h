#pragma once

#include "clinic/FileCheck.h"

#include <array>
#include <span>
#include <ostream>
#include <string>
#include <string_view>

namespace auscult {

// A batch's checks as comma-separated values (RFC 4180): a header row, then
// one row a file with the same columns whatever the file is; a value the
// file does not give is left empty. Fields holding a comma, a quote or a
// line break are quoted, quotes doubled; lines end in CR LF.
class CSVReport {
public:
  // New columns go last, so that scripts reading columns by place go on working.
  static constexpr std::array<std::string_view, 17> kColumns = {
      "path",          "size",        "doctor",         "verdict",        "findings",       "first_finding_key",
      "first_finding_title", "treatments", "best_treatment", "best_prognosis", "format", "channels",
      "sample_rate",   "bits",        "frames",         "duration",       "audio_md5"};

  // The columns of a check that judged the files by policies, after the others.
  static constexpr std::array<std::string_view, 2> kPolicyColumns = {"policy_pass", "policy_failed"};

  // Writes the header row to OUT, which must outlive the report; with
  // POLICY_COLUMNS the policy columns close each row.
  explicit CSVReport(std::ostream& out, bool policyColumns = false);

  void write(const FileCheck& check);
  bool good() const { return out_.good(); }

  // One row's fields, in the order of kColumns.
  static std::array<std::string, kColumns.size()> fieldsOf(const FileCheck& check);
  // FIELD as CSV writes it.
  static std::string quoted(std::string_view field);

private:
  void writeRow(const auto& fields, std::span<const std::string> more = {});

  std::ostream& out_;
  bool policyColumns_;
};

}  // namespace auscult
