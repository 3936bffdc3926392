#pragma once

#include "chart/ChartEntry.h"
#include "chart/Treatment.h"
#include "chart/Verdict.h"

namespace auscult {

// The closing row of a diagnosis. Its verdict sets its level and title: fine
// (Done), flawed or repairable (Warning), broken (Error).
class SummaryChartEntry : public ChartEntry {
public:
  static std::shared_ptr<SummaryChartEntry> entry() { return std::make_shared<SummaryChartEntry>(); }

  std::string_view kind() const override { return "summary"; }

  void setLevel(uint32_t level) override;
  // The verdict; setting it sets the level and title to match.
  Verdict verdict() const { return verdict_; }
  void setVerdict(Verdict verdict);
  const std::vector<std::shared_ptr<Treatment>>& treatments() const { return treatments_; }
  void setTreatments(std::vector<std::shared_ptr<Treatment>> treatments) { treatments_ = std::move(treatments); }
  // The repair plan, shown first on the page; null when none reaches a clean copy.
  void setRepairPlan(std::shared_ptr<const Treatment> plan) { repairPlan_ = std::move(plan); }

  bool hasDetails() const override { return level() != ChartEntryLevelDone; }
  std::optional<std::string> details() const override;

private:
  std::vector<std::shared_ptr<Treatment>> treatments_;
  std::shared_ptr<const Treatment> repairPlan_;
  Verdict verdict_ = Verdict::done;
};

}  // namespace auscult
