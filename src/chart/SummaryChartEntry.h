#pragma once

#include "chart/ChartEntry.h"
#include "chart/Treatment.h"

namespace auscult {

// The closing row of a diagnosis. Its level says whether the file is fine
// (Done), repairable (Warning) or broken (Error), and sets its title.
class SummaryChartEntry : public ChartEntry {
public:
  static std::shared_ptr<SummaryChartEntry> entry() { return std::make_shared<SummaryChartEntry>(); }

  std::string_view kind() const override { return "summary"; }

  void setLevel(uint32_t level) override;
  const std::vector<std::shared_ptr<Treatment>>& treatments() const { return treatments_; }
  void setTreatments(std::vector<std::shared_ptr<Treatment>> treatments) { treatments_ = std::move(treatments); }

  bool hasDetails() const override { return level() != ChartEntryLevelDone; }
  std::optional<std::string> details() const override;

private:
  std::vector<std::shared_ptr<Treatment>> treatments_;
};

}  // namespace auscult
