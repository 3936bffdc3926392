#include "salvage/LostHeader.h"

#include "containers/ChunkLayout.h"
#include "containers/FormatChunks.h"
#include "metadata/CodingHistory.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace auscult {
namespace {

constexpr uint64_t kReadPiece = 65536;

// Magic numbers of files that are something else than a lost header.
struct Magic {
  uint64_t offset;
  std::string_view bytes;
};
constexpr std::array<Magic, 18> kOtherFormats = {{
    {0, "II*\x00"}, {0, "MM\x00*"}, {0, "8BPS"},
    {0, "\x89PNG"}, {0, "\xFF\xD8\xFF"}, {0, "GIF8"}, {0, "%PDF"}, {0, "PK\x03\x04"}, {0, "\x1F\x8B"},
    {0, "fLaC"}, {0, "OggS"}, {0, "ID3"}, {0, "MThd"}, {0, "\x7F" "ELF"}, {4, "ftyp"}, {0, "BM"},
    {0, "7z\xBC\xAF"}, {0, "\xFD" "7zXZ"},
}};

bool isChunkCode(const uint8_t* bytes)
{
  for (int i = 0; i < 4; ++i)
    if (bytes[i] < 0x20 || bytes[i] > 0x7E)
      return false;
  return true;
}

bool startsAsOtherFormat(QORFileReader& file)
{
  std::vector<uint8_t> head;
  if (!file.setPosition(0) || !file.getData(head, std::min<uint64_t>(16, file.length())))
    return false;
  for (const Magic& magic : kOtherFormats) {
    if (head.size() >= magic.offset + magic.bytes.size() &&
        std::memcmp(head.data() + magic.offset, magic.bytes.data(), magic.bytes.size()) == 0)
      return true;
  }
  return false;
}

// The first byte that is not zero, searched for no further than the limit.
std::optional<uint64_t> endOfZeroFill(QORFileReader& file)
{
  const uint64_t limit = std::min(file.length(), LostHeader::kZeroFillSearched);
  std::vector<uint8_t> piece;
  for (uint64_t position = 0; position < limit; position += kReadPiece) {
    if (!file.setPosition(position) || !file.getData(piece, std::min(kReadPiece, limit - position)))
      return std::nullopt;
    const auto nonZero = std::find_if(piece.begin(), piece.end(), [](uint8_t byte) { return byte != 0; });
    if (nonZero != piece.end())
      return position + static_cast<uint64_t>(nonZero - piece.begin());
  }
  return std::nullopt;
}

// The chunks from BEGIN in TAIL (the file's last bytes, from TAILSTART) when
// they follow each other to the file's end.
std::optional<std::vector<ChunkAfterAudio>> chainToEnd(const std::vector<uint8_t>& tail, uint64_t tailStart,
                                                      size_t begin, ByteOrder order)
{
  std::vector<ChunkAfterAudio> chunks;
  size_t position = begin;
  while (position + 8 <= tail.size()) {
    const uint8_t* header = tail.data() + position;
    if (!isChunkCode(header))
      return std::nullopt;
    const uint64_t size = loadUnsigned(std::span<const uint8_t>(header + 4, 4), 0, 4, order);
    const uint64_t whole = 8 + size + (size & 1);
    const uint64_t left = tail.size() - position;
    if (8 + size > left)
      return std::nullopt;
    ChunkAfterAudio chunk;
    chunk.code = loadUnsigned(std::span<const uint8_t>(header, 4), 0, 4, ByteOrder::big);
    chunk.offset = tailStart + position;
    chunk.dataLength = size;
    chunk.length = std::min(whole, left);  // the last pad byte may be missing
    chunk.byteOrder = order;
    chunks.push_back(chunk);
    position += static_cast<size_t>(chunk.length);
    if (position == tail.size())
      return chunks;
  }
  return std::nullopt;
}

// The earliest chain of chunks that runs to the end of the file, searched
// for in its last bytes only. Any chunk ID counts (bext, iXML, LIST, fact,
// LGWV, ResU, MARK, ...): that sizes lead from chunk to chunk exactly to the
// file's end does not happen by chance in audio.
std::vector<ChunkAfterAudio> chunksAfterAudio(QORFileReader& file, uint64_t audioStart)
{
  const uint64_t tailLength = std::min(LostHeader::kTailSearched, file.length() - audioStart);
  const uint64_t tailStart = file.length() - tailLength;
  std::vector<uint8_t> tail;
  if (tailLength < 8 || !file.setPosition(tailStart) || !file.getData(tail, tailLength))
    return {};
  for (size_t position = 0; position + 8 <= tail.size(); ++position) {
    // The audio's own chunk, whose header survived, is no chunk after it.
    if (!isChunkCode(tail.data() + position) || std::memcmp(tail.data() + position, "data", 4) == 0 ||
        std::memcmp(tail.data() + position, "SSND", 4) == 0)
      continue;
    if (auto chain = chainToEnd(tail, tailStart, position, ByteOrder::little))
      return *chain;
    if (auto chain = chainToEnd(tail, tailStart, position, ByteOrder::big))
      return *chain;
  }
  return {};
}

// The sampling frequency of the last coding-history line that gives one.
std::optional<double> rateOfBext(QORFileReader& file, const ChunkAfterAudio& bext)
{
  constexpr uint64_t kCodingHistoryOffset = 602;
  constexpr uint64_t kMostRead = 65536;
  if (bext.dataLength <= kCodingHistoryOffset)
    return std::nullopt;
  std::vector<uint8_t> text;
  const uint64_t length = std::min(bext.dataLength - kCodingHistoryOffset, kMostRead);
  if (!file.setPosition(bext.offset + 8 + kCodingHistoryOffset) || !file.getData(text, length))
    return std::nullopt;
  const CodingHistory history =
      CodingHistory::decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  for (auto line = history.lines.rbegin(); line != history.lines.rend(); ++line) {
    const auto rate = line->parts.find('F');
    if (rate == line->parts.end())
      continue;
    try {
      const double value = std::stod(rate->second);
      if (value >= 1000 && value <= 1'000'000)
        return value;
    } catch (...) {
    }
  }
  return std::nullopt;
}

// The rate of a "fmt " chunk that survived in the file's first bytes.
std::optional<double> rateOfSurvivingFormat(QORFileReader& file, uint64_t audioStart)
{
  const uint64_t length = std::min(file.length() - audioStart, LostHeader::kHeadSearched);
  std::vector<uint8_t> head;
  if (!file.setPosition(audioStart) || !file.getData(head, length))
    return std::nullopt;
  for (size_t position = 0; position + 8 + 16 <= head.size(); ++position) {
    if (std::memcmp(head.data() + position, "fmt ", 4) != 0)
      continue;
    const uint32_t size = u32le(head, position + 4);
    if (size < 16 || size > 40 || position + 8 + size > head.size())
      continue;
    const wave::WaveFormat format =
        wave::WaveFormat::decode(std::span<const uint8_t>(head.data() + position + 8, size), ByteOrder::little);
    if (format.sampleRate >= 1000 && format.sampleRate <= 1'000'000 && format.channels > 0)
      return format.sampleRate;
  }
  return std::nullopt;
}

// Where the sound data start, when the header of the chunk that holds them
// survived the damage: after a "data" chunk's header, or after an "SSND"
// chunk's header, offset and block size.
std::optional<uint64_t> startAfterSurvivingHeader(const std::vector<uint8_t>& head, uint64_t headStart,
                                                  uint64_t fileLength)
{
  for (size_t position = 0; position + 16 <= head.size(); ++position) {
    const uint8_t* bytes = head.data() + position;
    const bool data = std::memcmp(bytes, "data", 4) == 0;
    if (!data && std::memcmp(bytes, "SSND", 4) != 0)
      continue;
    const uint64_t size = loadUnsigned(head, position + 4, 4, data ? ByteOrder::little : ByteOrder::big);
    const uint64_t start = headStart + position + (data ? 8 : 16);
    // A size the file holds, or one left unwritten (0 or all ones).
    if (size == 0 || size == 0xFFFFFFFF || start + size <= fileLength + 1)
      return start;
  }
  return std::nullopt;
}

// The first stretch of the head that reads as READING at all: text or other
// data that survived ahead of the audio (the rest of a header's chunks) is
// passed over; silence counts as audio.
uint64_t startOfAudioLike(const std::vector<uint8_t>& head, uint64_t headStart, const RawReading& reading)
{
  constexpr uint64_t kWindow = 1024;
  constexpr double kLeastScore = 0.25;
  const uint64_t frame = reading.frameSize();
  for (uint64_t position = 0; position + kWindow <= head.size(); position += kWindow) {
    const std::vector<uint8_t> window(head.begin() + position, head.begin() + position + kWindow);
    if (std::all_of(window.begin(), window.end(), [&](uint8_t byte) { return byte == window.front(); }))
      return headStart + position;
    RawReading shifted = reading;
    shifted.offset = (reading.offset % frame + frame - (headStart + position) % frame) % frame;
    if (RawAudioGuess::scoreOf(RawAudioSample::ofBytes(window), shifted) >= kLeastScore)
      return headStart + position;
  }
  return headStart;
}

LostHeader examineFrom(QORFileReader& file, uint64_t audioStart)
{
  LostHeader remains;
  remains.audioStart = audioStart;
  remains.chunksAfter = chunksAfterAudio(file, audioStart);
  remains.audioEnd = remains.chunksAfter.empty() ? file.length() : remains.chunksAfter.front().offset;
  remains.readings = RawAudioGuess::of(RawAudioSample::of(file, remains.audioStart, remains.audioEnd));
  std::vector<uint8_t> head;
  const uint64_t headLength = std::min(remains.audioEnd - std::min(remains.audioEnd, audioStart), LostHeader::kHeadSearched);
  if (headLength > 0 && file.setPosition(audioStart) && file.getData(head, headLength)) {
    if (std::optional<uint64_t> start = startAfterSurvivingHeader(head, audioStart, file.length()))
      remains.audioStart = *start;
    else if (!remains.readings.empty())
      remains.audioStart = startOfAudioLike(head, audioStart, remains.readings.front());
  }
  if (std::optional<double> rate = rateOfSurvivingFormat(file, audioStart)) {
    remains.sampleRate = rate;
    remains.sampleRateSource = "fmt";
  }
  for (const ChunkAfterAudio& chunk : remains.chunksAfter) {
    if (remains.sampleRate || chunk.code != fourCharCode("bext"))
      continue;
    if (std::optional<double> rate = rateOfBext(file, chunk)) {
      remains.sampleRate = rate;
      remains.sampleRateSource = "bext";
    }
  }
  return remains;
}

}  // namespace

std::optional<LostHeader> LostHeader::examine(QORFileReader& file)
{
  if (startsAsOtherFormat(file))
    return std::nullopt;
  const std::optional<uint64_t> start = endOfZeroFill(file);
  if (!start)
    return std::nullopt;  // silence, or nothing but zeros as far as we look
  LostHeader remains = examineFrom(file, *start);
  if (remains.audioEnd < remains.audioStart + kFewestAudioBytes || remains.readings.empty() || remains.readings.front().confidence < kAudioLikeConfidence)
    return std::nullopt;
  return remains;
}

LostHeader LostHeader::examineAnyway(QORFileReader& file)
{
  return examineFrom(file, endOfZeroFill(file).value_or(0));
}

}  // namespace auscult
