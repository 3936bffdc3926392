#pragma once

#include "chart/ErrorChartEntry.h"

#include <memory>
#include <string_view>

namespace auscult {

// What is unusual in a file but harmless: a row that informs and never
// changes the verdict. It has a title and a description like a finding, and
// no treatment.
class NoteChartEntry : public ErrorChartEntry {
public:
  NoteChartEntry() { setLevel(ChartEntryLevelNormal); }

  static std::shared_ptr<NoteChartEntry> entry() { return std::make_shared<NoteChartEntry>(); }

  std::string_view kind() const override { return "note"; }
};

}  // namespace auscult
