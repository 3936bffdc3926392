#pragma once

// RF64 and BW64 files built in code: the ID ("RF64" or "BW64"), a 32-bit size
// of 0xFFFFFFFF, "WAVE", the ds64 chunk, then chunks as in RIFF. The ds64
// fields follow from the chunks added unless set:
//   0  riff size     u64  file length − 8
//   8  data size     u64  the data chunk's length
//   16 sample count  u64  data size ÷ block alignment of the fmt added
//   24 table length  u32  only when the table has entries or is asked for
//   28 table         {ID (4), size (u64)} for each chunk added with bigChunk
// A chunk added with data() or bigChunk() has 0xFFFFFFFF in its 32-bit size.

#include "containers/ContainerHeaders.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"
#include "support/RIFFFile.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace auscult::test {

class RF64File {
public:
  explicit RF64File(std::string_view id = "RF64") : id_(textBytes(id)) {}

  // A PCM fmt chunk, whose block alignment sets the default sample count.
  RF64File& fmt(uint16_t channels, uint32_t rate, uint16_t bits)
  {
    blockAlign_ = channels * ((bits + 7) / 8);
    return chunk("fmt ", fmtPCM(channels, rate, bits));
  }
  // The data chunk, its size in the ds64 (unless set) and SIZE_FIELD in its header.
  RF64File& data(const ByteList& sound, uint32_t sizeField = rf64::kSizeInDS64)
  {
    dataSize_ = sound.size();
    return raw(chunkBytes(kRIFFLayout, textBytes("data"), sound, sizeField, kZeroPadding));
  }
  // A chunk over 4 GiB, as the table holds it: its size in the table.
  RF64File& bigChunk(std::string_view id, const ByteList& bytes)
  {
    table_.emplace_back(textBytes(id), bytes.size());
    return raw(chunkBytes(kRIFFLayout, textBytes(id), bytes, rf64::kSizeInDS64, kZeroPadding));
  }
  RF64File& chunk(std::string_view id, const ByteList& bytes, Padding padding = kZeroPadding)
  {
    return raw(riffChunk(id, bytes, padding));
  }
  RF64File& raw(const ByteList& bytes)
  {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // -- The header and ds64 fields set as a writer got them wrong.
  RF64File& headerSize(uint32_t size) { return set(headerSize_, size); }
  RF64File& riffSize(uint64_t size) { return set(riffSize_, size); }
  RF64File& dataSize(uint64_t size) { return set(dataSizeSet_, size); }
  RF64File& sampleCount(uint64_t count) { return set(sampleCount_, count); }
  // A table entry for a chunk that may not be there.
  RF64File& tableEntry(std::string_view id, uint64_t size)
  {
    table_.emplace_back(textBytes(id), size);
    return *this;
  }
  // A table length field even with no entries; a declared length other than
  // the entries'; bytes left after the table.
  RF64File& tableLength(uint32_t length) { return set(tableLength_, length); }
  RF64File& slack(size_t count) { return set(slack_, count); }
  // The ds64 chunk as given (or none at all, with an empty list).
  RF64File& ds64Bytes(ByteList bytes) { return set(ds64Bytes_, std::move(bytes)); }

  ByteList bytes() const
  {
    const ByteList ds64 = ds64Bytes_ ? *ds64Bytes_ : riffChunk("ds64", ds64Payload(ds64Length()));
    return Bytes()
        .bytes(id_)                                    // 0: "RF64" or "BW64"
        .u32le(headerSize_.value_or(rf64::kSizeInDS64))  // 4
        .u32be(riff::kFormType)                        // 8: "WAVE"
        .bytes(ds64)                                   // 12
        .bytes(body_)
        .data();
  }
  operator ByteList() const { return bytes(); }

private:
  template <typename Field, typename Value>
  RF64File& set(Field& field, Value value)
  {
    field = std::move(value);
    return *this;
  }

  uint64_t ds64Length() const
  {
    const bool hasTable = !table_.empty() || tableLength_;
    return rf64::kFixedSize + (hasTable ? 4 + rf64::kTableEntrySize * table_.size() : 0) + slack_;
  }

  ByteList ds64Payload(uint64_t ds64Length) const
  {
    const uint64_t fileLength = 12 + 8 + ds64Length + body_.size();
    const uint64_t dataSize = dataSizeSet_.value_or(dataSize_);
    Bytes payload;
    payload.u64le(riffSize_.value_or(fileLength - 8))
        .u64le(dataSize)
        .u64le(sampleCount_.value_or(blockAlign_ ? dataSize_ / blockAlign_ : 0));
    if (!table_.empty() || tableLength_) {
      payload.u32le(tableLength_.value_or(static_cast<uint32_t>(table_.size())));
      for (const auto& [id, size] : table_)
        payload.bytes(id).u64le(size);
    }
    payload.zeros(slack_);
    return payload.data();
  }

  ByteList id_;
  ByteList body_;
  uint64_t blockAlign_ = 0;
  uint64_t dataSize_ = 0;
  std::vector<std::pair<ByteList, uint64_t>> table_;
  std::optional<uint32_t> headerSize_;
  std::optional<uint64_t> riffSize_;
  std::optional<uint64_t> dataSizeSet_;
  std::optional<uint64_t> sampleCount_;
  std::optional<uint32_t> tableLength_;
  size_t slack_ = 0;
  std::optional<ByteList> ds64Bytes_;
};

// A take's start: a 16-bit stereo PCM fmt at 44100 Hz after the ds64.
inline RF64File rf64Take(std::string_view id = "RF64")
{
  RF64File file(id);
  file.fmt(2, 44100, 16);
  return file;
}

}  // namespace auscult::test
