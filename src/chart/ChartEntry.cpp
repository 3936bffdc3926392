/*
 * Keeps the fields and error notes of a chart row and turns them into display text and HTML. The
 * typed adders format a number twice, as hex bytes and as a readable value, and hand both to the
 * four-argument addContentItem. That one finds the item's place in the file by comparing its hex
 * text with the reads noted earlier, so noteFieldRead has to run first and use the same hex form.
 */
#include "chart/ChartEntry.h"

#include "chart/Html.h"

#include <bit>
#include <iterator>
#include <fmt/format.h>

namespace auscult {
namespace {

constexpr uint64_t kHexStringMaximum = 16;

// Shifts instead of copying memory, so the text does not depend on the host's byte order: the
// 16-bit value 0x0102 gives "0102" on any machine.
template <typename Unsigned>
std::string hexStringMostSignificantFirst(Unsigned value)
{
  uint8_t bytes[sizeof(Unsigned)];
  for (size_t i = 0; i < sizeof(Unsigned); ++i)
    bytes[i] = static_cast<uint8_t>(value >> (8 * (sizeof(Unsigned) - 1 - i)));
  return ChartEntry::hexStringForBytes(bytes, sizeof(Unsigned));
}

}  // namespace

std::string ChartEntry::plainTitle() const
{
  return htmlUnescape(title_.text);
}

void ChartEntry::addContentItem(LocalizedText name, std::string bytes, std::string value, bool error)
{
  std::optional<ByteRange> range;
  // Searches from the latest read backwards, so of several reads with equal bytes the newest wins.
  // An item without bytes starts at the end and gets no range.
  for (auto read = bytes.empty() ? fieldReads_.rend() : fieldReads_.rbegin(); read != fieldReads_.rend(); ++read) {
    if (read->bytesString == bytes) {
      range = read->range;
      // A used read is dropped so that a later item with equal bytes cannot claim it again. The
      // base of the next reverse iterator is the forward iterator to this very element.
      fieldReads_.erase(std::next(read).base());
      break;
    }
  }
  contents_.emplace_back(std::move(name), std::move(bytes), std::move(value), error);
  contents_.back().setRange(range);
}

void ChartEntry::addContentItem(LocalizedText name, std::string bytes, std::string value, bool error,
                                std::optional<ByteRange> range)
{
  addContentItem(std::move(name), std::move(bytes), std::move(value), error);
  // A given range overrides the one found by matching, while an empty one leaves that match in
  // place. The matching read is used up either way.
  if (range)
    contents_.back().setRange(range);
}

void ChartEntry::noteFieldRead(ByteRange range, std::string bytesString)
{
  // When the list is full the oldest read makes room, so a field whose item comes more than eight
  // reads later ends up without a range from here.
  if (fieldReads_.size() == kFieldReadsKept)
    fieldReads_.erase(fieldReads_.begin());
  fieldReads_.push_back({range, std::move(bytesString)});
}

void ChartEntry::addGenericDataItem(LocalizedText name, const std::vector<uint8_t>& data)
{
  addContentItem(std::move(name), hexStringForData(data), "", false);
}

void ChartEntry::addContentItemWithCharValue(LocalizedText name, int8_t value, bool error)
{
  addContentItem(std::move(name), hexStringForCharValue(static_cast<uint8_t>(value)), fmt::format("{}", value), error);
}

void ChartEntry::addContentItemWithShortValue(LocalizedText name, int16_t value, bool error)
{
  addContentItem(std::move(name), hexStringForShortValue(value), fmt::format("{}", value), error);
}

void ChartEntry::setContentValue(size_t index, std::string value)
{
  // An index past the end is ignored. Only the value changes; the bytes, error mark and range of
  // the item stay.
  if (index < contents_.size())
    contents_[index].setValueString(std::move(value));
}

void ChartEntry::addContentItemWithUnsignedIntValue(LocalizedText name, uint32_t value, bool error)
{
  // The cast keeps the bit pattern for the hex text, while the value prints unsigned: 4294967295
  // shows as "FFFF FFFF" and "4294967295".
  addContentItem(std::move(name), hexStringForIntValue(static_cast<int32_t>(value)), fmt::format("{}", value), error);
}

void ChartEntry::addContentItemWithLongLongValue(LocalizedText name, int64_t value, bool error)
{
  addContentItem(std::move(name), hexStringForLongLongValue(value), fmt::format("{}", value), error);
}

void ChartEntry::addContentItemWithFloatValue(LocalizedText name, float value, bool error)
{
  addContentItem(std::move(name), hexStringForFloatValue(value), fmt::format("{:.6f}", static_cast<double>(value)), error);
}

void ChartEntry::addContentItemWithDoubleValue(LocalizedText name, double value, bool error)
{
  addContentItem(std::move(name), hexStringForDoubleValue(value), fmt::format("{:.6f}", value), error);
}

void ChartEntry::addError(LocalizedText description)
{
  errors_.emplace_back(std::move(description));
}

std::string ChartEntry::renderContents() const
{
  std::string html;
  for (const ChartEntryContent& content : contents_)
    html += content.render();
  return html;
}

std::string ChartEntry::renderErrors() const
{
  std::string html;
  for (const ChartEntryError& error : errors_)
    html += error.render();
  return html;
}

std::string ChartEntry::hexStringForBytes(const uint8_t* bytes, uint64_t length)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  const uint64_t shown = length < kHexStringMaximum ? length : kHexStringMaximum;
  text.reserve(static_cast<size_t>(shown * 5 / 2 + 3));  // two digits a byte, a space every two, "..."
  for (uint64_t i = 0; i < shown; ++i) {
    // The blank goes before each pair rather than after it, so the text never ends in one: three
    // bytes 41 42 00 read "4142 00".
    if (i % 2 == 0 && !text.empty())
      text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  if (length > kHexStringMaximum)
    text += "...";
  return text;
}

std::string ChartEntry::hexStringForData(const std::vector<uint8_t>& data)
{
  return hexStringForBytes(data.data(), data.size());
}

std::string ChartEntry::hexStringForString(std::string_view text)
{
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return hexStringForData(bytes);
}

std::string ChartEntry::hexStringForCharValue(uint8_t value)
{
  return fmt::format("{:02X}", value);
}

std::string ChartEntry::hexStringForShortValue(int16_t value)
{
  return hexStringMostSignificantFirst(static_cast<uint16_t>(value));
}

std::string ChartEntry::hexStringForIntValue(int32_t value)
{
  return hexStringMostSignificantFirst(static_cast<uint32_t>(value));
}

std::string ChartEntry::hexStringForLongLongValue(int64_t value)
{
  return hexStringMostSignificantFirst(static_cast<uint64_t>(value));
}

std::string ChartEntry::hexStringForFloatValue(float value)
{
  // Shows the stored bits, not a converted number: 1.0 gives "3F80 0000".
  return hexStringMostSignificantFirst(std::bit_cast<uint32_t>(value));
}

std::string ChartEntry::hexStringForDoubleValue(double value)
{
  return hexStringMostSignificantFirst(std::bit_cast<uint64_t>(value));
}

}  // namespace auscult
