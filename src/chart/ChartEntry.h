#pragma once

#include "chart/ChartEntryContent.h"
#include "chart/ChartEntryError.h"
#include "chart/ChartEntryLevel.h"
#include "chart/FileRegion.h"
#include "platform/QORLocalizedString.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// One row of the chart: a title, a level, decoded field rows and error notes.
class ChartEntry {
public:
  ChartEntry() = default;
  virtual ~ChartEntry() = default;

  static std::shared_ptr<ChartEntry> entry() { return std::make_shared<ChartEntry>(); }

  // What kind of row this is, as the command line's JSON names it.
  virtual std::string_view kind() const { return "entry"; }

  const LocalizedText& title() const { return title_; }
  void setTitle(LocalizedText title) { title_ = std::move(title); }
  // The title as the chart list, the text chart and the JSON show it. Titles
  // are page fragments, text from the file in them escaped; this is their
  // plain text.
  virtual std::string plainTitle() const;
  uint32_t level() const { return level_; }
  virtual void setLevel(uint32_t level) { level_ = level; }
  bool isIndented() const { return indented_; }
  void setIndented(bool indented) { indented_ = indented; }

  // Where the row's bytes lie in the file; chunk rows and the findings made
  // in their place have one.
  const std::optional<FileRegion>& region() const { return region_; }
  void setRegion(FileRegion region) { region_ = region; }

  const std::vector<ChartEntryContent>& contents() const { return contents_; }
  const std::vector<ChartEntryError>& errors() const { return errors_; }

  void addContentItem(LocalizedText name, std::string bytes, std::string value, bool error);
  // The same for a field whose place in the file its decoder kept: RANGE,
  // where there is one, is the row's.
  void addContentItem(LocalizedText name, std::string bytes, std::string value, bool error,
                      std::optional<ByteRange> range);
  // A row for undecoded bytes: their hex string and no value.
  void addGenericDataItem(LocalizedText name, const std::vector<uint8_t>& data);
  void addContentItemWithCharValue(LocalizedText name, int8_t value, bool error);
  void addContentItemWithShortValue(LocalizedText name, int16_t value, bool error);
  void addContentItemWithUnsignedIntValue(LocalizedText name, uint32_t value, bool error);
  void addContentItemWithLongLongValue(LocalizedText name, int64_t value, bool error);
  void addContentItemWithFloatValue(LocalizedText name, float value, bool error);
  void addContentItemWithDoubleValue(LocalizedText name, double value, bool error);
  void addError(LocalizedText description);
  // Replaces the value of the content item at INDEX: a row whose value needs
  // what a reader met later in the file (a position's time, a marker's place).
  void setContentValue(size_t index, std::string value);
  // A field reader tells the row of each field it reads: its bytes in the
  // file and their display form (see hexStringForBytes). The next content
  // item whose bytes read the same takes that range.
  void noteFieldRead(ByteRange range, std::string bytesString);
  // The reads no field row took, forgotten once the row's reader is done.
  void forgetFieldReads() { fieldReads_ = {}; }

  // The chunk code and the length a row describes, for the command line's
  // JSON; chunk rows and the AU header row have them.
  virtual std::optional<uint32_t> describedCode() const { return std::nullopt; }
  virtual std::optional<uint64_t> describedLength() const { return std::nullopt; }

  virtual bool hasDetails() const { return false; }
  // The complete HTML page of the entry, built anew on every call; nothing
  // when the entry has no page or its template is missing.
  virtual std::optional<std::string> details() const { return std::nullopt; }

  // The display form of raw bytes: two upper-case hex digits a byte, a blank
  // after every second byte, at most 16 bytes, then "..." when there are more.
  // Numbers are shown most significant byte first.
  static std::string hexStringForBytes(const uint8_t* bytes, uint64_t length);
  static std::string hexStringForData(const std::vector<uint8_t>& data);
  // The text's UTF-8 bytes and its terminating zero byte.
  static std::string hexStringForString(std::string_view text);
  static std::string hexStringForCharValue(uint8_t value);
  static std::string hexStringForShortValue(int16_t value);
  static std::string hexStringForIntValue(int32_t value);
  static std::string hexStringForLongLongValue(int64_t value);
  static std::string hexStringForFloatValue(float value);
  static std::string hexStringForDoubleValue(double value);

protected:
  std::string renderContents() const;
  std::string renderErrors() const;

private:
  struct FieldRead {
    ByteRange range;
    std::string bytesString;
  };
  // The reads not yet matched, the latest last; a few suffice, as a reader
  // adds a field's row right after reading it.
  static constexpr size_t kFieldReadsKept = 8;

  LocalizedText title_;
  uint32_t level_ = ChartEntryLevelNormal;
  bool indented_ = false;
  std::vector<ChartEntryContent> contents_;
  std::vector<ChartEntryError> errors_;
  std::optional<FileRegion> region_;
  std::vector<FieldRead> fieldReads_;
};

using Chart = std::vector<std::shared_ptr<ChartEntry>>;

}  // namespace auscult
