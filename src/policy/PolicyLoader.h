#pragma once

#include "policy/Policy.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace auscult {

// Why a policy file was refused: where (1-based line and column; 0 where
// the fault has no place, an unreadable file) and what is wrong.
struct PolicyLoadError {
  std::string file;
  uint64_t line = 0;
  uint64_t column = 0;
  std::string reason;

  // "FILE:LINE:COLUMN: REASON", as compilers say it.
  std::string text() const;
};

// Reads policy files (TOML): a name and [[rule]] tables, each a field, one
// or more operators, a level, a name and a `when` condition. Everything is
// checked before any file is judged: the syntax, the fields, the operators,
// the values' types against their field's, the regular expressions.
class PolicyLoader {
public:
  // A policy file is a page of rules; a bigger one is no policy.
  static constexpr uintmax_t kMostBytes = 1024 * 1024;

  static std::optional<Policy> load(const std::filesystem::path& file, PolicyLoadError& error);
  // TEXT read as a policy file named SOURCE_NAME (in messages).
  static std::optional<Policy> parse(std::string_view text, std::string_view sourceName, PolicyLoadError& error);
};

}  // namespace auscult
