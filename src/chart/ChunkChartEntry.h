#pragma once

#include "chart/ChartEntry.h"

#include <cstdint>
#include <memory>

namespace auscult {

// The row of one chunk: its four-character code, the localized name, usage
// and description of its kind, its data length and its decoded fields. Code 0
// stands for a chunk without a four-character code (an unknown Wave64 GUID).
class ChunkChartEntry : public ChartEntry {
public:
  // Indented, level Normal, with the texts of an unrecognised chunk kind.
  ChunkChartEntry();

  static std::shared_ptr<ChunkChartEntry> entry() { return std::make_shared<ChunkChartEntry>(); }
  // How every chunk reader makes its row. A non-zero code titles the row
  // with the code's text; code 0 leaves the title to the chunk title.
  static std::shared_ptr<ChunkChartEntry> entryWithChunkName(uint32_t code, uint64_t length);

  std::string_view kind() const override { return "chunk"; }
  // The code stands in the row title as it is (see entryWithChunkName), so the
  // title is plain text already: a chunk whose ID reads "&lt;" keeps it.
  std::string plainTitle() const override { return title().text; }
  std::optional<uint32_t> describedCode() const override { return code_; }
  std::optional<uint64_t> describedLength() const override { return length_; }

  uint32_t code() const { return code_; }
  void setCode(uint32_t code) { code_ = code; }
  const LocalizedText& chunkTitle() const { return chunkTitle_; }
  // With code 0 the row title follows the chunk title; a non-zero code keeps
  // the row title made from the code.
  void setChunkTitle(LocalizedText chunkTitle);
  const LocalizedText& usage() const { return usage_; }
  void setUsage(LocalizedText usage) { usage_ = std::move(usage); }
  const LocalizedText& description() const { return description_; }
  void setDescription(LocalizedText description) { description_ = std::move(description); }
  uint64_t length() const { return length_; }
  void setLength(uint64_t length) { length_ = length; }
  // The length as the page shows it in hex: by default the low 32 bits as four
  // bytes; formats with a wider length field set their own.
  const std::string& lengthString() const { return lengthString_; }
  void setLengthString(std::string lengthString) { lengthString_ = std::move(lengthString); }

  bool hasDetails() const override { return true; }
  std::optional<std::string> details() const override;

private:
  uint32_t code_ = 0;
  LocalizedText chunkTitle_;
  LocalizedText usage_;
  LocalizedText description_;
  uint64_t length_ = 0;
  std::string lengthString_;
};

}  // namespace auscult
