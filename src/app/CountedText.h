#pragma once

#include "platform/QORLocalizedString.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace auscult {

// A count with its noun, from KEY ("{} files") or, for one, from KEY_one
// ("{} file") where a table has it; the number written as SHOWN (in the
// locale's digits, say).
inline std::string QORLocalizedCount(std::string_view key, uint64_t count, const std::string& shown)
{
  if (count == 1) {
    const std::string one = std::string(key) + "_one";
    if (hasLocalizedString(one))
      return QORLocalizedFormat(one, shown);
  }
  return QORLocalizedFormat(key, shown);
}

inline std::string QORLocalizedCount(std::string_view key, uint64_t count)
{
  return QORLocalizedCount(key, count, std::to_string(count));
}

}  // namespace auscult
