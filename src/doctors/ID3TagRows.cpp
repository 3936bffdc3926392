#include "doctors/ID3TagRows.h"

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "doctors/ChunkRecordCap.h"
#include "doctors/Doctor.h"

#include <algorithm>
#include <fmt/format.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>

namespace auscult {
namespace {

// TagLib reads a tag out of a file: this one is the chunk's bytes in memory.
class ChunkBytesFile : public TagLib::File {
public:
  explicit ChunkBytesFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

constexpr uint64_t kHeaderSize = 10;

// "ID3", a major version of 2 to 4, a revision, flags, and a size of four
// 7-bit bytes.
bool headerIsSound(const std::vector<uint8_t>& bytes)
{
  if (bytes.size() < kHeaderSize || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
    return false;
  if (bytes[3] < 2 || bytes[3] > 4 || bytes[4] == 0xFF)
    return false;
  for (size_t i = 6; i < 10; ++i) {
    if (bytes[i] & 0x80)
      return false;
  }
  return true;
}

std::string flagsText(const TagLib::ID3v2::Header& header)
{
  std::string text;
  const auto add = [&text](bool set, std::string_view key) {
    if (!set)
      return;
    if (!text.empty())
      text += ", ";
    text += QORLocalizedString(key);
  };
  add(header.unsynchronisation(), "Doctor_ID3_flag_unsynchronisation");
  add(header.extendedHeader(), "Doctor_ID3_flag_extendedHeader");
  add(header.experimentalIndicator(), "Doctor_ID3_flag_experimental");
  add(header.footerPresent(), "Doctor_ID3_flag_footer");
  return text.empty() ? QORLocalizedString("Doctor_ID3_flag_none") : text;
}

// Text frames (T...), comments and lyrics read as text; the others are named
// with their size.
bool isTextFrame(const TagLib::ByteVector& id)
{
  return (id.size() == 4 && id[0] == 'T') || id == "COMM" || id == "USLT" || (id.size() == 4 && id[0] == 'W');
}

}  // namespace

void ID3TagRows::addRows(ChartEntry& entry, const std::vector<uint8_t>& bytes, uint64_t chunkLength)
{
  if (chunkLength == 0) {
    entry.addContentItem(localized("Doctor_ID3_tag"), "", QORLocalizedString("Doctor_ID3_empty"), false);
    return;
  }
  if (!headerIsSound(bytes)) {
    entry.addGenericDataItem(localized("Doctor_ID3_tag"), std::vector<uint8_t>(bytes.begin(),
                                                                               bytes.begin() + std::min<size_t>(bytes.size(), 16)));
    Doctor::flag(entry, "Doctor_ID3_error_unreadable", ChartEntryLevelWarning);
    return;
  }
  TagLib::ByteVector data(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  ChunkBytesFile file(&stream);
  const TagLib::ID3v2::Tag tag(&file, 0);
  const TagLib::ID3v2::Header& header = *tag.header();

  entry.addContentItem(localized("Doctor_ID3_version"), ChartEntry::hexStringForBytes(bytes.data() + 3, 2),
                       fmt::format("2.{}.{}", header.majorVersion(), header.revisionNumber()), false);
  entry.addContentItem(localized("Doctor_ID3_flags"), ChartEntry::hexStringForBytes(bytes.data() + 5, 1),
                       flagsText(header), false);
  const uint64_t declared = header.completeTagSize();
  const bool pastChunk = declared > chunkLength;
  entry.addContentItem(localized("Doctor_ID3_size"), ChartEntry::hexStringForBytes(bytes.data() + 6, 4),
                       localizedFormat("Doctor_ID3_size_value", declared, chunkLength).text, pastChunk);
  if (pastChunk)
    Doctor::flag(entry, "Doctor_ID3_error_pastChunk", ChartEntryLevelWarning);

  const TagLib::ID3v2::FrameList& frames = tag.frameList();
  if (header.tagSize() == 0 || (frames.isEmpty() && !pastChunk && header.tagSize() > 0 &&
                                 bytes.size() > kHeaderSize && bytes[kHeaderSize] != 0)) {
    // A header TagLib takes for no tag, or frames it could not read where
    // the tag holds more than padding.
    Doctor::flag(entry, "Doctor_ID3_error_unreadable", ChartEntryLevelWarning);
  }
  uint64_t shown = 0;
  for (const TagLib::ID3v2::Frame* frame : frames) {
    if (++shown > kMostRecordsShown)
      break;
    const TagLib::ByteVector id = frame->frameID();
    const std::string name = QORLocalizedFormat("Doctor_ID3_frame", htmlEscape(std::string(id.data(), id.size())));
    const std::string value = isTextFrame(id)
                                  ? htmlEscape(frame->toString().to8Bit(true))
                                  : localizedFormat("Doctor_ID3_frame_bytes", frame->size()).text;
    entry.addContentItem(LocalizedText(name, "Doctor_ID3_frame"), "", value, false);
  }
  if (frames.size() > kMostRecordsShown)
    entry.addContentItem(localized("Doctor_ID3_framesLeftOut"), "",
                         fmt::format("{}", frames.size() - kMostRecordsShown), false);
}

}  // namespace auscult
