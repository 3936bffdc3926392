#pragma once

#include "chart/ChartEntry.h"

#include <optional>
#include <string>

namespace auscult {

// Which chart row the window selects after an admission: the selected row
// again when the same file comes back and the row is still there, else the
// first finding (level Warning or Error), else the summary.
class ChartRowChoice {
public:
  // What names a row across admissions of one file: its kind, its title and
  // how many rows with both came before it.
  struct RowKey {
    std::string kind;
    std::string title;
    int occurrence = 0;

    bool operator==(const RowKey&) const = default;
  };

  static std::optional<RowKey> keyOf(const Chart& chart, int row);
  static int rowOf(const Chart& chart, const RowKey& key);  // -1 when gone
  // The row to select in CHART; -1 for an empty chart.
  static int choose(const Chart& chart, const std::optional<RowKey>& kept);
};

}  // namespace auscult
