#pragma once

#include "platform/QORLocalizedString.h"

#include <string>

namespace auscult {

// One decoded field of what a chart entry describes: a row of three cells.
class ChartEntryContent {
public:
  ChartEntryContent(LocalizedText name, std::string bytesString, std::string valueString, bool error)
      : name_(std::move(name)), bytesString_(std::move(bytesString)), valueString_(std::move(valueString)),
        error_(error)
  {
  }

  const LocalizedText& name() const { return name_; }
  const std::string& bytesString() const { return bytesString_; }
  const std::string& valueString() const { return valueString_; }
  bool error() const { return error_; }
  // The name and the value without their markup, as the front ends print them.
  std::string plainName() const;
  std::string plainValue() const;

  // One HTML table row; a wrong value marks the row with the contentsError class.
  std::string render() const;

private:
  LocalizedText name_;
  std::string bytesString_;
  std::string valueString_;
  bool error_;
};

}  // namespace auscult
