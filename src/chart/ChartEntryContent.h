#pragma once

#include "chart/ByteRange.h"
#include "platform/QORLocalizedString.h"

#include <optional>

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
  void setValueString(std::string value) { valueString_ = std::move(value); }
  bool error() const { return error_; }
  // The field's bytes in the file, where the reader that decoded it knows them.
  const std::optional<ByteRange>& range() const { return range_; }
  void setRange(std::optional<ByteRange> range) { range_ = range; }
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
  std::optional<ByteRange> range_;
};

}  // namespace auscult
