/*
 * Gathers what policies can ask about one file into values by field name and chunks by id. of()
 * walks the clinic's chart once, noting each chunk and letting MetadataReading decode those a
 * policy needs, then adds the audio facts and the results of a deep check. A value that is not
 * known is left out instead of being set to a default, and find() turns that gap into "lacking" or
 * "unknown".
 */
#include "policy/PolicySubject.h"

#include "chart/SummaryChartEntry.h"
#include "clinic/Clinic.h"
#include "metadata/Bext.h"
#include "metadata/ChunkFieldReader.h"
#include "metadata/ID3Tag.h"
#include "metadata/IXML.h"
#include "metadata/MetadataText.h"
#include "metadata/RIFFInfo.h"
#include "platform/FourCharCode.h"
#include "platform/MD5Digest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace auscult {
namespace {

std::string textOf(const BytesField& field)
{
  return MetadataText(field.value).text();
}

// Two digits a byte, zeros kept: the bytes 0A FF give "0AFF".
std::string upperHex(const std::vector<uint8_t>& bytes)
{
  std::string hex;
  for (const uint8_t byte : bytes)
    hex += fmt::format("{:02X}", byte);
  return hex;
}

// Both the container and the encoding must be known, as they are dereferenced untested; addFacts()
// checks that. The container decides how the number is written: 1 is "0x0001" for a WAVE file and
// "1" for an AU file.
std::string encodingText(const AudioFacts& facts)
{
  const uint32_t encoding = *facts.encoding;
  switch (*facts.container) {
  case FileContainer::AIFF:
  case FileContainer::AIFFC:
  case FileContainer::CAF: return stringWithFourCharCode(encoding);
  case FileContainer::AU:
  case FileContainer::AULittleEndian: return fmt::format("{}", encoding);
  default: return fmt::format("0x{:04X}", encoding);  // a WAVE format tag
  }
}

// The container as policies name it: AIFF-C apart from AIFF.
std::string containerName(FileContainer container)
{
  return container == FileContainer::AIFFC ? "AIFF-C" : textOfFileContainer(container);
}

// A rate as a whole number where it is one; an AIFF's 80-bit rate may be
// anything, so only a value well inside the range is converted.
PolicyValue numberOf(double value)
{
  constexpr double kExactWholeNumbers = 9007199254740992.0;  // 2^53
  // 48000.0 becomes the integer 48000, while 44100.5 stays a double. The test for size comes
  // before the cast because converting a double outside int64_t's range is undefined.
  if (std::isfinite(value) && std::fabs(value) < kExactWholeNumbers && value == std::trunc(value))
    return static_cast<int64_t>(value);
  return value;
}

// Each fact is set only when the file gave it, so a rule on a missing one finds nothing instead of
// a zero.
void addFacts(PolicySubject& subject, const AudioFacts& facts)
{
  if (facts.container)
    subject.set("container", containerName(*facts.container));
  if (facts.container && facts.encoding)
    subject.set("encoding", encodingText(facts));
  if (facts.channels)
    subject.set("channels", int64_t{*facts.channels});
  if (facts.sampleRate)
    subject.set("sample_rate", numberOf(*facts.sampleRate));
  if (facts.bitsPerSample)
    subject.set("bits", int64_t{*facts.bitsPerSample});
  // A count of frames too big for int64_t is left out; the cast would turn it negative.
  if (facts.frames && *facts.frames <= static_cast<uint64_t>(INT64_MAX))
    subject.set("frames", static_cast<int64_t>(*facts.frames));
  if (const std::optional<double> duration = facts.duration())
    subject.set("duration", *duration);
  if (facts.byteOrder)
    subject.set("byte_order", *facts.byteOrder == ByteOrder::big ? "big" : "little");
  if (facts.storedAudioMD5) {
    std::string hex;
    // Lower-case digits here, while the UMID below is written in upper case.
    for (const uint8_t byte : *facts.storedAudioMD5)
      hex += fmt::format("{:02x}", byte);
    subject.set("md5.stored", hex);
  }
}

void addBext(PolicySubject& subject, const Bext& bext)
{
  // The five texts are set even when they are empty, so once the chunk is decoded these fields are
  // found. The numbers below are set only when their `range` is.
  subject.set("bext.description", textOf(bext.description));
  subject.set("bext.originator", textOf(bext.originator));
  subject.set("bext.originator_reference", textOf(bext.originatorReference));
  subject.set("bext.origination_date", textOf(bext.originationDate));
  subject.set("bext.origination_time", textOf(bext.originationTime));
  if (bext.timeReference.range)
    subject.set("bext.time_reference", bext.timeReference.value);
  if (bext.version.range)
    subject.set("bext.version", int64_t{bext.version.value});
  const auto& umid = bext.umid.value;
  // A UMID of nothing but zeros counts as not given, and the field is left out.
  if (std::any_of(umid.begin(), umid.end(), [](uint8_t byte) { return byte != 0; }))
    subject.set("bext.umid", upperHex(umid));
  // The names stand in the order of bext.loudness and are paired with it by index, so the two
  // orders must be changed together.
  constexpr std::string_view kLoudnessFields[] = {"bext.loudness_value", "bext.loudness_range",
                                                  "bext.max_true_peak_level", "bext.max_momentary_loudness",
                                                  "bext.max_short_term_loudness"};
  for (size_t i = 0; i < bext.loudness.size() && i < std::size(kLoudnessFields); ++i) {
    const auto& value = bext.loudness[i].hundredths;
    // The chunk stores hundredths: -2300 becomes -23.0. The value that marks a loudness as not set
    // is skipped, so it cannot be compared as if it were measured.
    if (value.range && value.value != Bext::kLoudnessNotSet)
      subject.set(std::string(kLoudnessFields[i]), value.value / 100.0);
  }
  if (bext.hasCodingHistory)
    subject.set("bext.coding_history", textOf(bext.codingHistoryBytes));
}

// The iXML paths policies name, and whether their text is a number.
struct IXMLName {
  std::string_view field;
  std::string_view path;
  bool number;
};
// Paths are matched whole, with '/' between nested elements. The names are literals that live as
// long as the program, which lets the `seen` set hold plain views of them.
constexpr IXMLName kIXMLNames[] = {
    {"ixml.project", "PROJECT", false},
    {"ixml.scene", "SCENE", false},
    {"ixml.take", "TAKE", false},
    {"ixml.tape", "TAPE", false},
    {"ixml.circled", "CIRCLED", false},
    {"ixml.note", "NOTE", false},
    {"ixml.ubits", "UBITS", false},
    {"ixml.file_uid", "FILE_UID", false},
    {"ixml.timecode_rate", "SPEED/TIMECODE_RATE", false},
    {"ixml.timecode_flag", "SPEED/TIMECODE_FLAG", false},
    {"ixml.file_sample_rate", "SPEED/FILE_SAMPLE_RATE", true},
    {"ixml.bit_depth", "SPEED/AUDIO_BIT_DEPTH", true},
    {"ixml.timestamp_samples", "SPEED/TIMESTAMP_SAMPLES_SINCE_MIDNIGHT", true},
    {"ixml.timestamp_sample_rate", "SPEED/TIMESTAMP_SAMPLE_RATE", true},
    {"ixml.track_count", "TRACK_LIST/TRACK_COUNT", true},
    {"ixml.family_uid", "FILE_SET/FAMILY_UID", false},
    {"ixml.original_filename", "HISTORY/ORIGINAL_FILENAME", false},
};

void addIXML(PolicySubject& subject, const IXML& ixml, std::set<std::string_view>& seen)
{
  for (const IXMLField& field : ixml.fields) {
    for (const IXMLName& name : kIXMLNames) {
      // The order of the two tests matters: a name is marked as seen only once its path matches,
      // or the first field would use up all the names. When a path comes twice the first one
      // counts.
      if (name.path != field.path || !seen.insert(name.field).second)
        continue;
      if (!name.number) {
        subject.set(std::string(name.field), field.text);
        continue;
      }
      int64_t number = 0;
      const char* end = field.text.data() + field.text.size();
      // The whole text has to be a decimal integer. "24" becomes the number 24, while "24 " and
      // "+24" stay text because from_chars stops early or fails.
      if (const auto [stop, error] = std::from_chars(field.text.data(), end, number);
          error == std::errc() && stop == end)
        subject.set(std::string(name.field), number);
      else
        subject.set(std::string(name.field), field.text);  // a number unreadable: its text, which equals no number
    }
  }
}

// Reads the chunks policies need from the file, once each kind: the first
// bext, iXML and id3 chunk, and every LIST INFO.
class MetadataReading {
public:
  // Keeps references only, so the clinic and the sources must outlive it; of() uses it as a local
  // for the length of one walk.
  MetadataReading(const Clinic& clinic, const std::set<PolicyFieldSource>& sources) : clinic_(clinic), sources_(sources)
  {
  }

  void read(PolicySubject& subject, const std::string& id, const FileRegion& region)
  {
    const PolicyFieldSource source = sourceOf(id);
    // Leaves early for a chunk that is no metadata, that no policy asks for, or whose kind was
    // read before. LIST is exempt from the last test because a file may hold several and the first
    // need not be an INFO list. The insert comes last so that only wanted kinds are marked.
    if (source == PolicyFieldSource::diagnosis || !sources_.contains(source) || (source != PolicyFieldSource::info && !done_.insert(source).second))
      return;
    if (!open())
      return;
    const ByteRange data = region.data();
    // RIFX is the big-endian form of RIFF, so its chunks' numbers are read the other way round.
    const ByteOrder order =
        clinic_.audioFacts().container == FileContainer::RIFX ? ByteOrder::big : ByteOrder::little;
    ChunkFieldReader fields(*file_, data.start, data.length, order);
    switch (source) {
    case PolicyFieldSource::bext: addBext(subject, Bext::decode(fields)); break;
    case PolicyFieldSource::info: addInfo(subject, RIFFInfo::decode(fields)); break;
    case PolicyFieldSource::ixml: {
      // The length comes from the file and may be huge, so the read is capped before any memory is
      // taken for it. The id3 case below does the same.
      const std::vector<uint8_t> bytes = fields.bytes(0, std::min<uint64_t>(data.length, IXML::kMostBytesRead));
      addIXML(subject, IXML::decode({reinterpret_cast<const char*>(bytes.data()), bytes.size()}), ixmlSeen_);
      break;
    }
    case PolicyFieldSource::id3: {
      const std::vector<uint8_t> bytes = fields.bytes(0, std::min<uint64_t>(data.length, ID3Tag::kMostBytesRead));
      // decode() also gets the chunk's full length, which is greater than the number of bytes when
      // the read was capped.
      for (const ID3Tag::Frame& frame : ID3Tag::decode(bytes, data.length).frames) {
        if (id3Seen_.insert(frame.id).second)
          subject.set("id3." + frame.id, frame.isText ? frame.text : std::string());
      }
      break;
    }
    default: break;
    }
  }

private:
  // Ids are compared with case and padding, as in the file. `diagnosis` stands for "no metadata
  // chunk" here, and read() turns it away.
  static PolicyFieldSource sourceOf(const std::string& id)
  {
    if (id == "bext")
      return PolicyFieldSource::bext;
    if (id == "iXML")
      return PolicyFieldSource::ixml;
    if (id == "LIST")
      return PolicyFieldSource::info;
    if (id == "id3 " || id == "ID3 ")
      return PolicyFieldSource::id3;
    return PolicyFieldSource::diagnosis;
  }

  void addInfo(PolicySubject& subject, const RIFFInfo& list)
  {
    // A LIST chunk may hold another type of list, such as associated data, which gives no info
    // fields.
    if (!list.isInfo())
      return;
    for (const RIFFInfo::Item& item : list.items) {
      if (item.kind != RIFFInfo::ItemKind::info)
        continue;
      const std::string key = stringWithFourCharCode(item.id);
      // infoSeen_ lasts over all the LIST chunks of the file, so the first item of an id wins even
      // when a later list repeats it.
      if (infoSeen_.insert(key).second)
        subject.set("info." + key, MetadataText(item.text()).text());
    }
  }

  // Opens the file at the first chunk that is needed, so policies without metadata rules do not
  // open it here. A failure is remembered and not tried again for each chunk; the metadata fields
  // then stay unset.
  bool open()
  {
    if (!file_ && !openFailed_) {
      file_ = QORFileReader::open(clinic_.patientURL());
      openFailed_ = !file_;
    }
    return file_ != nullptr;
  }

  const Clinic& clinic_;
  const std::set<PolicyFieldSource>& sources_;
  std::unique_ptr<QORFileReader> file_;
  bool openFailed_ = false;
  std::set<PolicyFieldSource> done_;
  std::set<std::string_view> ixmlSeen_;
  std::set<std::string> infoSeen_;
  std::set<std::string> id3Seen_;
};

}  // namespace

PolicySubject PolicySubject::of(const Clinic& clinic, uint64_t size, const std::set<PolicyFieldSource>& sources)
{
  PolicySubject subject;
  // Stands when the chart holds no summary entry; if it holds several, the last one decides.
  std::string verdict = "failed";
  MetadataReading metadata(clinic, sources);
  for (const auto& entry : clinic.chart()) {
    if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(entry.get()))
      verdict = std::string(nameOfVerdict(summary->verdict()));
    const std::optional<uint32_t> code = entry->describedCode();
    // Only entries for chunks with a code and a region go on: the code becomes the id, and the
    // region is dereferenced below.
    if (entry->kind() != "chunk" || !code || *code == 0 || !entry->region())
      continue;
    const std::string id = stringWithFourCharCode(*code);
    subject.addChunk(id, entry->region()->start);
    metadata.read(subject, id, *entry->region());
  }
  subject.set("verdict", verdict);
  // Values are signed, so a size above INT64_MAX is held at that limit instead of turning
  // negative.
  subject.set("size", static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX)));
  addFacts(subject, clinic.audioFacts());
  if (const std::optional<DeepCheckResult>& deep = clinic.deepCheck()) {
    // Tells find() that the audio has been read. An MD5 field that is still unset after this is
    // lacking, no longer unknown.
    subject.setDeepChecked(true);
    if (deep->audioMD5)
      subject.set("md5.audio", deep->audioMD5Text());
    if (deep->storedChecksum)
      subject.set("md5.verified", deep->storedChecksum->matchingOrder.has_value());
  }
  return subject;
}

void PolicySubject::addChunk(std::string id, uint64_t offset)
{
  // Only the first chunk of an id counts, for its offset as for its place in the order.
  if (chunkOffsets_.contains(id))
    return;
  // Copies the id, so it must come before the move in the next line.
  chunkOffsets_.emplace(id, offset);
  chunkOrder_.push_back(std::move(id));
}

// Has three answers: found with a value, unknown until the audio is read, or the default finding
// for what the file lacks.
PolicyFinding PolicySubject::find(const PolicyField& field) const
{
  if (field.type() == PolicyFieldType::chunk) {
    const auto chunk = chunkOffsets_.find(field.member);
    if (chunk == chunkOffsets_.end())
      return {};
    // A chunk's value is its offset in the file, held within int64_t as the size is.
    return {PolicyFinding::Kind::found, static_cast<int64_t>(std::min<uint64_t>(chunk->second, INT64_MAX))};
  }
  if (const auto value = values_.find(field.name); value != values_.end())
    return {PolicyFinding::Kind::found, value->second};
  // The audio's digest and its comparison need the audio read.
  if (!deepChecked_ && (field.name == "md5.audio" || field.name == "md5.verified"))
    return {PolicyFinding::Kind::unknown, {}};
  return {};
}

}  // namespace auscult
