// Bytes given to every metadata decoder directly, as the data of a chunk:
// bext (in both byte orders), iXML, chna, an ADM document and a compressed
// one, an ID3 tag, a LIST chunk (in both byte orders), a coding history, a
// text and the times; then the markers and cross-checks over what they
// found. No doctor comes first, so the fuzzer reaches a decoder's depths
// without building a container around it.
#include "chart/AudioFacts.h"
#include "metadata/ADM.h"
#include "metadata/Bext.h"
#include "metadata/ChunkFieldReader.h"
#include "metadata/CodingHistory.h"
#include "metadata/CrossChecks.h"
#include "metadata/ID3Tag.h"
#include "metadata/IXML.h"
#include "metadata/Markers.h"
#include "metadata/MetadataText.h"
#include "metadata/RIFFInfo.h"
#include "metadata/TimeText.h"
#include "platform/QORFileReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace auscult::fuzz {
namespace {

size_t touched(const std::string& text)
{
  return text.size();
}

// What the readers gather over a walk, made from the decoders' findings.
GatheredMetadata gathered(const Bext& bext, const IXML& ixml, const Chna& chna, const ADMDocument& document,
                          const RIFFInfo& list)
{
  GatheredMetadata metadata;
  metadata.bextTimeReference = bext.timeReference.value;
  if (!bext.codingHistory.lines.empty())
    metadata.lastCodingHistoryLine = bext.codingHistory.lines.back();
  metadata.ixml = ixml.facts;
  metadata.chnaTracks = chna.tracks;
  metadata.admTrackUIDs = document.trackUIDs;
  for (const RIFFInfo::Item& item : list.items) {
    metadata.cuePoints.push_back({item.cue, item.regionLength});
    if (item.kind == RIFFInfo::ItemKind::label)
      metadata.labels.emplace(item.cue, MetadataText(item.text()).html());
    if (item.kind == RIFFInfo::ItemKind::region)
      metadata.regions.push_back({item.cue, item.regionLength, MetadataText(item.text()).html()});
  }
  metadata.factSampleCount = static_cast<uint32_t>(bext.timeReference.value);
  return metadata;
}

size_t decodeAll(const std::vector<uint8_t>& bytes)
{
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto patient = QORFileReader::fromBytes(bytes, "fuzz");
  if (!patient)
    return 0;
  size_t sum = 0;
  Bext bext;
  RIFFInfo list;
  Chna chna;
  for (const ByteOrder order : {ByteOrder::little, ByteOrder::big}) {
    ChunkFieldReader bextFields(*patient, 0, bytes.size(), order);
    bext = Bext::decode(bextFields);
    ChunkFieldReader listFields(*patient, 0, bytes.size(), order);
    list = RIFFInfo::decode(listFields);
    ChunkFieldReader chnaFields(*patient, 0, bytes.size(), order);
    chna = Chna::decode(chnaFields);
    sum += bext.descriptionPairs.size() + list.items.size() + chna.entries.size();
  }
  const IXML ixml = IXML::decode(text);
  const ADMDocument document = ADMDocument::decode(text);
  const CompressedADM compressed = CompressedADM::decode(bytes);
  const ID3Tag tag = ID3Tag::decode(bytes, bytes.size());
  const CodingHistory history = CodingHistory::decode(text);
  sum += ixml.fields.size() + document.trackUIDs.size() + compressed.document.trackUIDs.size() + tag.frames.size() +
         history.lines.size() + bextDescriptionPairs(text).size() + touched(MetadataText(text).html());

  AudioFacts audio;
  audio.container = FileContainer::WAVE;
  if (bytes.size() >= 8) {
    audio.sampleRate = static_cast<double>(bytes[0] | bytes[1] << 8);
    audio.frames = uint64_t{bytes[2]} << 8 | bytes[3];
    audio.channels = bytes[4];
    audio.bitsPerSample = bytes[5];
    audio.encoding = static_cast<uint32_t>(bytes[6] | bytes[7] << 8);
  }
  const GatheredMetadata metadata = gathered(bext, ixml, chna, document, list);
  const Markers markers = Markers::join(metadata, audio.frames);
  const CrossChecks checks = CrossChecks::of(metadata, audio);
  sum += markers.points.size() + markers.regions.size() + checks.ixml.size() + checks.codingHistory.size();

  const double seconds = static_cast<double>(bext.timeReference.value) / (audio.sampleRate.value_or(0) + 1);
  sum += touched(clockTime(seconds)) + touched(timecode(seconds, ixml.facts.timecodeRate.value_or(25))) +
         touched(framesWithTime(static_cast<uint64_t>(bext.timeReference.value), audio.sampleRate)) +
         touched(dateSince1904(static_cast<uint32_t>(bext.timeReference.value)));
  return sum;
}

}  // namespace
}  // namespace auscult::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  volatile size_t sink = auscult::fuzz::decodeAll(std::vector<uint8_t>(data, data + size));
  (void)sink;
  return 0;
}
