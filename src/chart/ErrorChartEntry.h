#pragma once

#include "chart/ChartEntry.h"
#include "chart/Treatment.h"

namespace auscult {

// One finding: what is wrong and the treatments proposed for it. Level Error
// unless its maker lowers it for a finding after which the walk goes on.
class ErrorChartEntry : public ChartEntry {
public:
  ErrorChartEntry();

  static std::shared_ptr<ErrorChartEntry> entry() { return std::make_shared<ErrorChartEntry>(); }

  std::string_view kind() const override { return "error"; }

  const LocalizedText& description() const { return description_; }
  void setDescription(LocalizedText description) { description_ = std::move(description); }
  // The description without its markup, as the front ends print it.
  std::string plainDescription() const;
  void addTreatment(std::shared_ptr<Treatment> treatment) { treatments_.push_back(std::move(treatment)); }
  const std::vector<std::shared_ptr<Treatment>>& treatments() const { return treatments_; }
  // Withdraws TREATMENT, one that trial showed would do harm.
  void removeTreatment(const Treatment* treatment)
  {
    std::erase_if(treatments_, [treatment](const auto& offered) { return offered.get() == treatment; });
  }

  bool hasDetails() const override { return true; }
  std::optional<std::string> details() const override;

private:
  LocalizedText description_;
  std::vector<std::shared_ptr<Treatment>> treatments_;
};

}  // namespace auscult
