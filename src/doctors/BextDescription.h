#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace auscult {

class ChartEntry;

// A bext description as field recorders write it: lines of KEY=VALUE, the
// key's first letter its type (sSPEED=, zTAKE=, gSCENE=, dUBITS=, ...).
// A description of free text has no pairs.
class BextDescription {
public:
  explicit BextDescription(std::string_view text);

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }
  // One row per key, named by the key as the file spells it.
  void addRows(ChartEntry& entry) const;

private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace auscult
