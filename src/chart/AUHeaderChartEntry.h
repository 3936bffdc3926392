#pragma once

#include "chart/ChartEntry.h"

#include <cstdint>
#include <memory>

namespace auscult {

// The row for a sound AU header: its decoded fields and the header size they
// describe. Indented, level Normal unless the doctor flags the sample rate.
class AUHeaderChartEntry : public ChartEntry {
public:
  AUHeaderChartEntry();

  static std::shared_ptr<AUHeaderChartEntry> entry() { return std::make_shared<AUHeaderChartEntry>(); }

  std::string_view kind() const override { return "auHeader"; }
  std::optional<uint64_t> describedLength() const override { return length_; }

  // The header size H, the offset of the sound data.
  uint64_t length() const { return length_; }
  void setLength(uint64_t length) { length_ = length; }

  bool hasDetails() const override { return true; }
  std::optional<std::string> details() const override;

private:
  uint64_t length_ = 0;
};

}  // namespace auscult
