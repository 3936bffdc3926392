#pragma once

#include "platform/QORLocalizedString.h"

#include <string>

namespace auscult {

// One error note of a chart entry.
class ChartEntryError {
public:
  explicit ChartEntryError(LocalizedText description) : description_(std::move(description)) {}

  const LocalizedText& description() const { return description_; }
  // The note without its markup, as the front ends print it.
  std::string plainDescription() const;
  std::string render() const;

private:
  LocalizedText description_;
};

}  // namespace auscult
