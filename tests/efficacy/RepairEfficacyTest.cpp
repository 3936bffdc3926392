// How well repairs work on real files. Each case makes a clean file with a
// real writer (SoX, FFmpeg, sndfile-convert), damages it the way recorders and
// copies do, checks that auscult-cli reports the damage, then applies every
// treatment it proposes through `auscult-cli repair`, diagnoses the copy
// again and reads its audio with libsndfile, comparing it sample by sample
// with the clean file's.
//
// Each corruption needs at least one treatment whose copy diagnoses "done"
// and holds every frame the damaged file still held, unless the case says
// why not: directly, or after at most two more treatments that the copies
// propose (a recording whose sizes were never written needs its header size
// and then its data size set). A row may pin more: the damaged file's error
// rows, every treatment with the copy it writes, or a course of treatments
// applied in turn and what each copy shows. With AUSCULT_EFFICACY_REPORT
// naming a file, the run also writes the table as markdown there
// (scripts/repair-efficacy.sh).
#include "support/AudioTools.h"
#include "support/CliRun.h"
#include "support/ContainerBytes.h"
#include "support/ExpectedTreatment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace auscult::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Clean files from real writers.

struct Recipe {
  const char* label;  // as the report shows it
  const char* program;
  const char* extension;
  std::function<bool(const TemporaryFolder&, const fs::path&)> write;
  size_t bytesPerFrame;
};

// Half a second of a stereo 16-bit tone at 44100 Hz: 22050 frames.
bool tone(const fs::path& out)
{
  return writeWithSox(out, {"-r", "44100", "-c", "2", "-b", "16"}, "0.5");
}

Recipe sox(const char* label, const char* extension, std::vector<std::string> options, size_t bytesPerFrame)
{
  options.insert(options.begin(), {"-r", "44100", "-c", "2"});
  return {label, "sox", extension,
          [options](const TemporaryFolder&, const fs::path& out) { return writeWithSox(out, options, "0.5"); },
          bytesPerFrame};
}

// 0.1 s of a tone of CHANNELS at 44100 Hz: 4410 frames.
Recipe ffmpeg(const char* label, const char* extension, const std::string& codec, std::vector<std::string> extra,
              size_t bytesPerFrame, int channels = 2)
{
  return {label, "ffmpeg", extension,
          [codec, extra, channels](const TemporaryFolder&, const fs::path& out) {
            return writeWithFFmpeg(out, codec, channels, extra);
          },
          bytesPerFrame};
}

Recipe sndfile(const char* label, const char* extension, const std::string& encoding, size_t bytesPerFrame)
{
  return {label, "sndfile-convert", extension,
          [encoding](const TemporaryFolder& folder, const fs::path& out) {
            const fs::path wav = folder / "tone.wav";
            return tone(wav) && writeWithSndfileConvert(wav, out, encoding);
          },
          bytesPerFrame};
}

const Recipe kSoxWAV16 = sox("sox, 16-bit", "wav", {"-b", "16"}, 4);
const Recipe kSoxWAVFloat = sox("sox, 32-bit float", "wav", {"-e", "floating-point", "-b", "32"}, 8);
// SoX takes the last of repeated options: six channels, not two.
const Recipe kSoxWAVSixChannels = sox("sox, 24-bit, 6 channels, extensible", "wav", {"-c", "6", "-b", "24"}, 18);
const Recipe kFFmpegWAV = ffmpeg("ffmpeg, 16-bit, bext and LIST", "wav", "pcm_s16le",
                                 {"-write_bext", "1", "-metadata", "title=Take 1"}, 4);
const Recipe kFFmpegWAVFloat = ffmpeg("ffmpeg, 32-bit float, mono, extensible", "wav", "pcm_f32le", {}, 4, 1);
const Recipe kSndfileWAV24 = sndfile("sndfile-convert, 24-bit", "wav", "-pcm24", 6);
const Recipe kSndfileW64 = sndfile("sndfile-convert, 16-bit", "w64", "-pcm16", 4);
const Recipe kFFmpegRF64 = ffmpeg("ffmpeg, 16-bit, -rf64 always", "wav", "pcm_s16le", {"-rf64", "always"}, 4);
const Recipe kSndfileRF64 = sndfile("sndfile-convert, 24-bit", "rf64", "-pcm24", 6);
const Recipe kFFmpegW64 = ffmpeg("ffmpeg, 24-bit", "w64", "pcm_s24le", {"-f", "w64"}, 6);
const Recipe kSoxAIFF = sox("sox, 16-bit, COMT", "aiff", {"-b", "16"}, 4);
const Recipe kFFmpegAIFF = ffmpeg("ffmpeg, 16-bit, NAME and ANNO", "aiff", "pcm_s16be",
                                  {"-metadata", "title=Take 1", "-metadata", "comment=second take"}, 4);
const Recipe kSndfileAIFC = sndfile("sndfile-convert, AIFF-C float, PEAK", "aiff", "-float32", 8);
const Recipe kSndfileAU = sndfile("sndfile-convert, 16-bit", "au", "-pcm16", 4);
const Recipe kFFmpegAU = ffmpeg("ffmpeg, 16-bit", "au", "pcm_s16be", {}, 4);
const Recipe kSndfileCAF = sndfile("sndfile-convert, 16-bit, free", "caf", "-pcm16", 4);
const Recipe kFFmpegCAF = ffmpeg("ffmpeg, 16-bit, chan and info", "caf", "pcm_s16be", {}, 4);
const Recipe kFFmpegCAFFloat = ffmpeg("ffmpeg, 32-bit float, mono", "caf", "pcm_f32be", {}, 4, 1);
const Recipe kSndfileCAF24 = sndfile("sndfile-convert, 24-bit, free", "caf", "-pcm24", 6);
const Recipe kSndfileCAFFloat = sndfile("sndfile-convert, float, peak and free", "caf", "-float32", 8);
const Recipe kSoxRIFX16 = sox("sox, 16-bit, big-endian", "wav", {"-B", "-b", "16"}, 4);
const Recipe kSoxRIFXFloat = sox("sox, 32-bit float, big-endian", "wav", {"-B", "-e", "floating-point", "-b", "32"}, 8);

// ---------------------------------------------------------------------------
// Damage, applied in code.

struct Damaged {
  ByteList bytes;
  std::optional<int64_t> framesHeld;  // nothing: every frame of the clean file
};

using Damage = std::function<Damaged(ByteList, const Recipe&)>;

// The header size and the audio's size both left as the recorder first wrote
// them: VALUE.
Damage sizesLeftAt(Container c, const char* dataChunk, uint64_t value)
{
  return [=](ByteList file, const Recipe&) {
    setChunkSize(file, c, *findChunk(file, c, dataChunk), value);
    setFormSize(file, c, value);
    return Damaged{file, std::nullopt};
  };
}

// The file cut FRAMES whole frames and EXTRA bytes into its audio.
Damage cutInsideAudio(Container c, int64_t frames, size_t extra)
{
  return [=](ByteList file, const Recipe& recipe) {
    file.resize(audioStart(file, c) + static_cast<size_t>(frames) * recipe.bytesPerFrame + extra);
    return Damaged{file, frames};
  };
}

// BYTES after the end of the file; COUNTED: the header's size counts them.
Damage strayBytesAtTheEnd(Container c, ByteList bytes, bool counted = false)
{
  return [=](ByteList file, const Recipe&) {
    file.insert(file.end(), bytes.begin(), bytes.end());
    if (counted)
      fixFormSize(file, c);
    return Damaged{file, std::nullopt};
  };
}

// CHUNK inserted before the chunk BEFORE.
Damage chunkInsertedBefore(Container c, const char* before, std::function<ByteList(const ByteList&)> chunk)
{
  return [=](ByteList file, const Recipe&) {
    const size_t at = *findChunk(file, c, before);
    return Damaged{insertedAt(file, c, at, chunk(file)), std::nullopt};
  };
}

// A second copy of the chunk ID, inserted before the chunk BEFORE.
Damage duplicated(Container c, const char* id, const char* before)
{
  return chunkInsertedBefore(c, before, [=](const ByteList& file) { return chunkAt(file, c, *findChunk(file, c, id)); });
}

// BYTES written over the file at AT (from the chunk ID's start when given).
Damage overwritten(Container c, const char* chunkID, size_t at, ByteList bytes)
{
  return [=](ByteList file, const Recipe&) {
    const size_t base = chunkID == nullptr ? 0 : *findChunk(file, c, chunkID);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(base + at));
    return Damaged{file, std::nullopt};
  };
}

// The header gone: every byte before the audio zeroed, as a card fault or a
// crash leaves a take. The clean take beside it is the healthy sibling.
Damage headerZeroed(Container c)
{
  return [=](ByteList file, const Recipe&) {
    std::fill_n(file.begin(), audioStart(file, c), 0);
    return Damaged{file, std::nullopt};
  };
}

// The chunk ID replaced by a chunk of the same ID holding DATA.
Damage replacedChunk(Container c, const char* id, ByteList data)
{
  return [=](ByteList file, const Recipe&) {
    const size_t at = *findChunk(file, c, id);
    const size_t length = chunkAt(file, c, at).size();
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + length));
    return Damaged{insertedAt(file, c, at, makeChunk(c, id, data)), std::nullopt};
  };
}

// The header's size DELTA bytes off the file's length.
Damage formSizeOff(Container c, int64_t delta)
{
  return [=](ByteList file, const Recipe&) {
    setFormSize(file, c, formSizeOf(c, file.size()) + static_cast<uint64_t>(delta));
    return Damaged{file, std::nullopt};
  };
}

// The file cut like cutInsideAudio, then its header's size set to the cut length.
Damage cutInsideAudioAndSized(Container c, int64_t frames, size_t extra)
{
  return [=](ByteList file, const Recipe& recipe) {
    Damaged damaged = cutInsideAudio(c, frames, extra)(std::move(file), recipe);
    fixFormSize(damaged.bytes, c);
    return damaged;
  };
}

// The CAF data chunk's size set to -1, "to the end of the file", and CHUNK
// added after its audio: a streaming writer that added chunks after the
// audio and never wrote its size.
Damage cafAudioToTheEndThen(ByteList chunk)
{
  return [=](ByteList file, const Recipe&) {
    setChunkSize(file, Container::CAF, *findChunk(file, Container::CAF, "data"), ~uint64_t{0});
    file.insert(file.end(), chunk.begin(), chunk.end());
    return Damaged{file, std::nullopt};
  };
}

ByteList bigEndian32(uint32_t value)
{
  return Bytes().u32be(value).data();
}

// COUNT bytes 0xA1, 0xA2, ... that belong to no chunk.
ByteList strayBytes(size_t count)
{
  ByteList bytes;
  for (size_t i = 1; i <= count; ++i)
    bytes.push_back(static_cast<uint8_t>(0xA0 + i));
  return bytes;
}

// ---------------------------------------------------------------------------
// The table.

// The copy a treatment writes, from the clean file's bytes and the damaged file's.
using CopyOf = std::function<ByteList(const ByteList& clean, const ByteList& damaged)>;

// A treatment the doctor must propose, and the copy it must write, which
// must diagnose clean.
struct ExpectedRepair {
  ExpectedTreatment treatment;
  CopyOf copy;
};

// One treatment of a course, chosen by its name key, and the error rows of
// the copy it writes (none: the copy diagnoses clean).
struct Step {
  const char* nameKey;
  std::vector<std::string> findings;
};

// What a row pins beyond the table's rule, each only where given.
struct Pinned {
  std::vector<std::string> findings = {};  // the damaged file's error rows, all of them, in order
  // Every treatment proposed for the damaged file, in order.
  std::function<std::vector<ExpectedRepair>(const ByteList& damaged)> repairs = {};
  // Treatments applied in turn from the damaged file, which must be
  // repairable; each copy but the last is still repairable, the last clean
  // and holding every frame the damaged file held.
  std::vector<Step> course = {};
  CopyOf courseCopy = {};  // the last copy of the course, byte for byte
};

struct Corruption {
  const char* format;
  std::string corruption;
  const Recipe& recipe;
  Container container;
  Damage damage;
  const char* finding;  // the title key of the error row that reports it
  // Why no treatment gives a clean copy with every frame; nothing when one must.
  const char* whyNot = nullptr;
  Pinned pinned = {};
};

void PrintTo(const Corruption& c, std::ostream* out)
{
  *out << c.format << ": " << c.corruption;
}

const ByteList kStray = {0x4A, 0x55, 0x4E, 0x4B, 0x21};  // "JUNK!": five bytes that belong to no chunk

// Prognoses as the JSON gives them.
constexpr uint32_t kGood = 1;
constexpr uint32_t kFair = 2;
constexpr uint32_t kPoor = 3;

// The copies that are the clean file, or the damaged one changed.
ByteList theCleanFile(const ByteList& clean, const ByteList&)
{
  return clean;
}

// A recording whose sizes were never written: the walk shows the empty data
// chunk and, after it, samples that read as a bad chunk ID. Extending the
// RIFF size to the file, then the data chunk over the samples, gives back
// the very file the recorder meant to write.
const Pinned kWAVEPowerLoss = {
    {"WAVEDoctor_error_iffSizeTooSmall_title", "WAVEDoctor_error_badChunkName_title"},
    {},
    {{"WAVEDoctor_treatment_iffSizeTooSmall_extend_name", {"WAVEDoctor_error_badChunkName_title"}},
     {"WAVEDoctor_treatment_badChunkName_extend_name", {}}},
    theCleanFile,
};

Corruption wavePowerLoss(const Recipe& recipe)
{
  return {"WAVE", "RIFF and data sizes 0, never written after a power loss", recipe, Container::WAVE,
          sizesLeftAt(Container::WAVE, "data", 0), "WAVEDoctor_error_iffSizeTooSmall_title", nullptr, kWAVEPowerLoss};
}

// The damaged file with its file size and its data chunk's size set to
// what the file holds: the only bytes the Wave64 repairs of a cut change.
ByteList wave64SizedToTheEnd(const ByteList&, const ByteList& damaged)
{
  ByteList copy = damaged;
  fixFormSize(copy, Container::Wave64);
  const size_t data = *findChunk(copy, Container::Wave64, "data");
  setChunkSize(copy, Container::Wave64, data, copy.size() - data);
  return copy;
}

// The damaged file with the data size set to what the file holds after the header.
ByteList auDataSizeToTheEnd(const ByteList&, const ByteList& damaged)
{
  ByteList copy = damaged;
  writeNumber(copy, au::kDataSizePosition, 4, ByteOrder::big, copy.size() - audioStart(copy, Container::AU));
  return copy;
}

// DAMAGE, then the AU data size set to what follows the header, as a writer
// that counts every byte it wrote leaves it.
Damage thenAUDataSizeToTheEnd(Damage damage)
{
  return [=](ByteList file, const Recipe& recipe) {
    Damaged damaged = damage(std::move(file), recipe);
    damaged.bytes = auDataSizeToTheEnd({}, damaged.bytes);
    return damaged;
  };
}

// The clean file with BYTES after it, which its data size does not count.
CopyOf cleanFileThen(ByteList bytes)
{
  return [=](const ByteList& clean, const ByteList&) {
    ByteList copy = clean;
    copy.insert(copy.end(), bytes.begin(), bytes.end());
    return copy;
  };
}

// COUNT stray bytes after SSND, the last chunk of SoX's AIFF files, that the
// FORM size counts: the copy is cut back to the clean file, or SSND extended
// over them with a zero pad byte after an odd count.
Corruption aiffStrayBytes(size_t count)
{
  const auto repairs = [count](const ByteList& damaged) {
    const uint64_t cleanLength = damaged.size() - count;
    const size_t ssnd = *findChunk(damaged, Container::AIFF, "SSND");
    const uint64_t extendedSize = chunkSize(damaged, Container::AIFF, ssnd) + count;
    const auto extended = [ssnd, extendedSize](const ByteList&, const ByteList& damaged) {
      ByteList copy = damaged;
      setChunkSize(copy, Container::AIFF, ssnd, extendedSize);
      if (extendedSize % 2 == 1)
        copy.push_back(0);
      fixFormSize(copy, Container::AIFF);
      return copy;
    };
    ExpectedTreatment extend = {"AIFFDoctor_treatment_lastChunkTooShort_extend_name",
                                "AIFFDoctor_treatment_lastChunkTooShort_extend_description", kGood,
                                extendedSize % 2 == 1 ? damaged.size() + 1 : 0,
                                {{ssnd + kIFFLayout.idWidth, Bytes().u32be(static_cast<uint32_t>(extendedSize)).data()}}};
    if (extendedSize % 2 == 1) {  // the FORM size grows with the pad byte
      const auto formSize = static_cast<uint32_t>(formSizeOf(Container::AIFF, damaged.size() + 1));
      extend.patches.insert(extend.patches.begin(), {iff::kSizePosition, Bytes().u32be(formSize).data()});
    }
    return std::vector<ExpectedRepair>{
        {{"AIFFDoctor_treatment_lastChunkTooShort_truncate_name",
          "AIFFDoctor_treatment_lastChunkTooShort_truncate_description", kGood, cleanLength,
          {{iff::kSizePosition, Bytes().u32be(static_cast<uint32_t>(formSizeOf(Container::AIFF, cleanLength))).data()}}},
         theCleanFile},
        {extend, extended},
    };
  };
  return {"AIFF",
          std::to_string(count) + (count == 1 ? " stray byte" : " stray bytes") +
              " after the last chunk, counted by the FORM size",
          kSoxAIFF,
          Container::AIFF,
          strayBytesAtTheEnd(Container::AIFF, strayBytes(count), true),
          "AIFFDoctor_error_lastChunkTooShort_title",
          nullptr,
          {{"AIFFDoctor_error_lastChunkTooShort_title"}, repairs}};
}

// A download of a CAF file stopped 1000 whole frames and EXTRA bytes into
// its audio: the one treatment sets the data size to what arrived.
Corruption cafCutShort(const Recipe& recipe, size_t extra)
{
  const auto repairs = [](const ByteList& damaged) {
    const size_t data = *findChunk(damaged, Container::CAF, "data");
    const uint64_t held = damaged.size() - data - kCAFLayout.headerSize();  // the edit count and the frames that arrived
    return std::vector<ExpectedRepair>{
        {{"Doctor_lengthError_treatment_name", "Doctor_lengthError_treatment_description", kPoor, 0,
          {{data + kCAFLayout.idWidth, Bytes().u64be(held).data()}}},
         [data, held](const ByteList&, const ByteList& damaged) {
           ByteList copy = damaged;
           setChunkSize(copy, Container::CAF, data, held);
           return copy;
         }},
    };
  };
  return {"CAF",
          extra == 0 ? std::string("cut 1000 whole frames into the audio")
                     : "cut 1000 frames and " + std::to_string(extra) + " bytes into the audio",
          recipe,
          Container::CAF,
          cutInsideAudio(Container::CAF, 1000, extra),
          "Doctor_error_title",
          nullptr,
          {{"Doctor_error_title"}, repairs}};
}

const Corruption kCorruptions[] = {
    // RIFF WAVE
    wavePowerLoss(kSoxWAV16),
    wavePowerLoss(kSoxWAVSixChannels),
    wavePowerLoss(kFFmpegWAV),
    wavePowerLoss(kFFmpegWAVFloat),
    {"WAVE", "RIFF and data sizes 0xFFFFFFFF, left by a streaming writer", kFFmpegWAV, Container::WAVE,
     sizesLeftAt(Container::WAVE, "data", 0xFFFFFFFF), "WAVEDoctor_error_iffSizeTooBig_title"},
    {"WAVE", "cut 3000 frames and 4 bytes into the audio", kSndfileWAV24, Container::WAVE,
     cutInsideAudio(Container::WAVE, 3000, 4), "WAVEDoctor_error_iffSizeTooBig_title"},
    // The RIFF size first, then the data chunk's: every whole frame that arrived.
    {"WAVE", "cut 1000 whole frames into the audio", kSoxWAV16, Container::WAVE,
     cutInsideAudio(Container::WAVE, 1000, 0), "WAVEDoctor_error_iffSizeTooBig_title", nullptr,
     {{"WAVEDoctor_error_iffSizeTooBig_title", "Doctor_error_title"},
      {},
      {{"WAVEDoctor_treatment_iffSizeTooBig_name", {"Doctor_error_title"}},
       {"Doctor_lengthError_treatment_name", {}}}}},
    {"WAVE", "five stray bytes after the last chunk", kSoxWAV16, Container::WAVE,
     strayBytesAtTheEnd(Container::WAVE, kStray), "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"WAVE", "odd-sized chunk before the audio with a blank as its pad byte", kSoxWAV16, Container::WAVE,
     chunkInsertedBefore(Container::WAVE, "data",
                         [](const ByteList&) {
                           // 13 bytes of well-formed XML: the iXML reader judges its document.
                           ByteList chunk = makeChunk(Container::WAVE, "iXML", textBytes("<a>abcdef</a>"));
                           chunk.back() = ' ';
                           return chunk;
                         }),
     "Doctor_error_title"},
    {"WAVE", "odd-sized chunk before the audio without its pad byte", kSndfileWAV24, Container::WAVE,
     chunkInsertedBefore(Container::WAVE, "data",
                         [](const ByteList&) { return makeChunk(Container::WAVE, "iXML", textBytes("<a></a>"), true); }),
     "Doctor_padMissing_midFile_title"},
    {"WAVE", "LIST chunk ID overwritten with zeros", kFFmpegWAV, Container::WAVE,
     overwritten(Container::WAVE, "LIST", 0, {0, 0, 0, 0}), "WAVEDoctor_error_badChunkName_title"},
    {"WAVE", "second fmt chunk before the audio", kSoxWAV16, Container::WAVE,
     duplicated(Container::WAVE, "fmt ", "data"), "Doctor_duplicateChunk_title"},
    {"WAVE", "form type WAVE overwritten with zeros", kSoxWAV16, Container::WAVE,
     overwritten(Container::WAVE, nullptr, 8, {0, 0, 0, 0}), "WAVEDoctor_error_badRIFFType_title"},
    {"WAVE", "bext chunk of 256 bytes (a bext chunk holds at least 602)", kFFmpegWAV, Container::WAVE,
     replacedChunk(Container::WAVE, "bext", letters(256)), "Doctor_error_title"},
    {"WAVE", "sizes 0 in a 32-bit float file with a fact chunk", kSoxWAVFloat, Container::WAVE,
     sizesLeftAt(Container::WAVE, "data", 0), "WAVEDoctor_error_iffSizeTooSmall_title"},

    // RF64: the ds64 chunk at 12 holds the sizes (file 8, data 16, sample count 24 from its ID).
    {"RF64", "ds64 sizes 0, never filled after a crash", kFFmpegRF64, Container::RF64,
     overwritten(Container::RF64, "ds64", 8, ByteList(24, 0)), "RF64Doctor_error_dataSizeShort_title"},
    {"RF64", "ds64 sizes 0, never filled after a crash", kSndfileRF64, Container::RF64,
     overwritten(Container::RF64, "ds64", 8, ByteList(24, 0)), "RF64Doctor_error_dataSizeShort_title"},
    {"RF64", "ds64 data size past the end of the file", kSndfileRF64, Container::RF64,
     overwritten(Container::RF64, "ds64", 16, Bytes().u64le(uint64_t{1} << 40).data()),
     "RF64Doctor_error_dataSizePastEnd_title"},
    {"RF64", "ds64 sample count 0", kFFmpegRF64, Container::RF64,
     overwritten(Container::RF64, "ds64", 24, ByteList(8, 0)), "RF64Doctor_error_sampleCount_title"},
    {"RF64", "data size field neither 0xFFFFFFFF nor the true size", kFFmpegRF64, Container::RF64,
     overwritten(Container::RF64, "data", 4, Bytes().u32le(1000).data()), "RF64Doctor_error_overriddenSize_title"},
    {"RF64", "second ds64 chunk before the audio", kSndfileRF64, Container::RF64,
     duplicated(Container::RF64, "ds64", "data"), "RF64Doctor_error_misplacedDS64_title"},
    {"RF64", "ds64 chunk ID overwritten with JUNK", kFFmpegRF64, Container::RF64,
     overwritten(Container::RF64, "ds64", 0, {'J', 'U', 'N', 'K'}), "RF64Doctor_error_noDS64_title"},

    // Sony Wave64
    {"Wave64", "file and data sizes 0, never written after a power loss", kSndfileW64, Container::Wave64,
     sizesLeftAt(Container::Wave64, "data", 0), "Doctor_error_title"},
    {"Wave64", "cut 2000 frames and 3 bytes into the audio", kFFmpegW64, Container::Wave64,
     cutInsideAudio(Container::Wave64, 2000, 3), "WAV64Doctor_error_badFileSize_title"},
    // Cut inside a frame: the copy keeps the whole frames, and only its two
    // size fields (all 8 bytes of each) change.
    {"Wave64", "cut 250 frames and 1 byte into the audio", kSndfileW64, Container::Wave64,
     cutInsideAudio(Container::Wave64, 250, 1), "WAV64Doctor_error_badFileSize_title", nullptr,
     {{},
      {},
      {{"WAV64Doctor_treatment_badFileSize_name", {"Doctor_error_title"}},
       {"Doctor_lengthError_treatment_name", {}}},
      wave64SizedToTheEnd}},
    {"Wave64", "cut 250 frames and 1 byte into the audio, the file size written again", kSndfileW64,
     Container::Wave64, cutInsideAudioAndSized(Container::Wave64, 250, 1), "Doctor_error_title", nullptr,
     {{}, {}, {{"Doctor_lengthError_treatment_name", {}}}, wave64SizedToTheEnd}},
    {"Wave64", "file size 4096 bytes more than the file holds", kSndfileW64, Container::Wave64,
     formSizeOff(Container::Wave64, 4096), "WAV64Doctor_error_badFileSize_title", nullptr,
     {{}, {}, {{"WAV64Doctor_treatment_badFileSize_name", {}}}, theCleanFile}},
    {"Wave64", "riff GUID damaged", kSndfileW64, Container::Wave64, overwritten(Container::Wave64, nullptr, 6, {0xFF}),
     "WAV64Doctor_error_badRIFFGUID_title"},
    {"Wave64", "wave GUID damaged", kFFmpegW64, Container::Wave64, overwritten(Container::Wave64, nullptr, 30, {0xFF}),
     "WAV64Doctor_error_badRIFFHeader_title"},
    {"Wave64", "32 stray bytes after the last chunk, counted by the file size", kSndfileW64, Container::Wave64,
     strayBytesAtTheEnd(Container::Wave64, letters(32), true), "Doctor_error_title",
     "the repair keeps the stray bytes as a chunk of their own after the data chunk, which it leaves as it was, but "
     "libsndfile reads a Wave64 data chunk to the end of the file and so decodes them as 8 more frames"},

    // RIFX: RIFF WAVE with every number big-endian
    {"RIFX", "RIFF and data sizes 0, never written after a power loss", kSoxRIFX16, Container::RIFX,
     sizesLeftAt(Container::RIFX, "data", 0), "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"RIFX", "RIFF and data sizes 0xFFFFFFFF, left by a streaming writer", kSoxRIFXFloat, Container::RIFX,
     sizesLeftAt(Container::RIFX, "data", 0xFFFFFFFF), "WAVEDoctor_error_iffSizeTooBig_title"},
    {"RIFX", "cut 1000 frames and 3 bytes into the audio", kSoxRIFX16, Container::RIFX,
     cutInsideAudio(Container::RIFX, 1000, 3), "WAVEDoctor_error_iffSizeTooBig_title"},
    {"RIFX", "five stray bytes after the last chunk", kSoxRIFX16, Container::RIFX,
     strayBytesAtTheEnd(Container::RIFX, kStray), "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"RIFX", "odd-sized chunk before the audio without its pad byte", kSoxRIFX16, Container::RIFX,
     chunkInsertedBefore(Container::RIFX, "data",
                         [](const ByteList&) { return makeChunk(Container::RIFX, "iXML", textBytes("<a></a>"), true); }),
     "Doctor_padMissing_midFile_title"},
    {"RIFX", "second fmt chunk before the audio", kSoxRIFXFloat, Container::RIFX,
     duplicated(Container::RIFX, "fmt ", "data"), "Doctor_duplicateChunk_title"},
    {"RIFX", "form type WAVE overwritten with zeros", kSoxRIFX16, Container::RIFX,
     overwritten(Container::RIFX, nullptr, 8, {0, 0, 0, 0}), "WAVEDoctor_error_badRIFFType_title"},
    {"RIFX", "block alignment 0 in the fmt chunk", kSoxRIFX16, Container::RIFX,
     overwritten(Container::RIFX, "fmt ", 20, {0, 0}), "Doctor_fmtChunk_error_frameFields_title"},

    // AIFF and AIFF-C
    {"AIFF", "FORM and SSND sizes 0, never written after a power loss", kSoxAIFF, Container::AIFF,
     sizesLeftAt(Container::AIFF, "SSND", 0), "AIFFDoctor_error_iffSizeTooSmall_title"},
    {"AIFF", "FORM and SSND sizes 0xFFFFFFFF, left by a streaming writer", kFFmpegAIFF, Container::AIFF,
     sizesLeftAt(Container::AIFF, "SSND", 0xFFFFFFFF), "AIFFDoctor_error_iffSizeTooBig_title"},
    {"AIFF-C", "cut 1500 frames and 5 bytes into the audio", kSndfileAIFC, Container::AIFF,
     cutInsideAudio(Container::AIFF, 1500, 5), "AIFFDoctor_error_iffSizeTooBig_title"},
    aiffStrayBytes(1),
    aiffStrayBytes(2),
    aiffStrayBytes(3),
    aiffStrayBytes(4),
    aiffStrayBytes(5),
    aiffStrayBytes(6),
    aiffStrayBytes(7),
    aiffStrayBytes(8),
    {"AIFF", "FORM size one more than the file holds", kSoxAIFF, Container::AIFF, formSizeOff(Container::AIFF, 1),
     "AIFFDoctor_error_iffSizeTooBig_title", nullptr,
     {{"AIFFDoctor_error_iffSizeTooBig_title"}, [](const ByteList& damaged) {
        return std::vector<ExpectedRepair>{
            {{"AIFFDoctor_treatment_iffSizeTooBig_name", "AIFFDoctor_treatment_iffSizeTooBig_description", kGood, 0,
              {{iff::kSizePosition,
                Bytes().u32be(static_cast<uint32_t>(formSizeOf(Container::AIFF, damaged.size()))).data()}}},
             theCleanFile}};
      }}},
    {"AIFF", "five stray bytes after the FORM", kFFmpegAIFF, Container::AIFF,
     strayBytesAtTheEnd(Container::AIFF, kStray), "AIFFDoctor_error_iffSizeTooSmall_title"},
    {"AIFF", "odd-sized ANNO chunk before the audio with a non-zero pad byte", kFFmpegAIFF, Container::AIFF,
     chunkInsertedBefore(Container::AIFF, "SSND",
                         [](const ByteList&) {
                           ByteList chunk = makeChunk(Container::AIFF, "ANNO", letters(5));
                           chunk.back() = 'x';
                           return chunk;
                         }),
     "Doctor_error_title"},
    {"AIFF", "COMT chunk ID overwritten with zeros", kSoxAIFF, Container::AIFF,
     overwritten(Container::AIFF, "COMT", 0, {0, 0, 0, 0}), "AIFFDoctor_error_badChunkName_title"},
    {"AIFF", "second COMM chunk before the audio", kSoxAIFF, Container::AIFF,
     duplicated(Container::AIFF, "COMM", "SSND"), "Doctor_duplicateChunk_title"},
    {"AIFF", "form type AIFF overwritten with zeros", kSoxAIFF, Container::AIFF,
     overwritten(Container::AIFF, nullptr, 8, {0, 0, 0, 0}), "AIFFDoctor_error_badFORMType_title"},
    {"AIFF-C", "FVER chunk of 8 bytes (an FVER chunk holds 4)", kSndfileAIFC, Container::AIFF,
     replacedChunk(Container::AIFF, "FVER", {0xA2, 0x80, 0x51, 0x40, 0, 0, 0, 0}), "Doctor_error_title"},

    // Sun/NeXT AU
    {"AU", "data size 0, never written after a power loss", kSndfileAU, Container::AU,
     overwritten(Container::AU, nullptr, 8, bigEndian32(0)), "AUDoctor_error_dataSizeTooSmall_title"},
    {"AU", "cut 2000 frames and 1 byte into the audio", kFFmpegAU, Container::AU,
     cutInsideAudio(Container::AU, 2000, 1), "AUDoctor_error_dataSizeTooBig_title"},
    {"AU", "five stray bytes after the audio", kSndfileAU, Container::AU, strayBytesAtTheEnd(Container::AU, kStray),
     "AUDoctor_error_dataSizeTooSmall_title"},
    // A data size that counts a byte of a frame more: the copy declares the
    // whole frames again, and the byte stays after them, where readers leave it.
    {"AU", "one stray byte after the audio, counted by the data size", kSndfileAU, Container::AU,
     thenAUDataSizeToTheEnd(strayBytesAtTheEnd(Container::AU, {0x4A})), "AUDoctor_error_partialFrame_title", nullptr,
     {{"AUDoctor_error_partialFrame_title"}, [](const ByteList& damaged) {
        const uint64_t whole = damaged.size() - 1 - audioStart(damaged, Container::AU);
        return std::vector<ExpectedRepair>{
            {{"AUDoctor_treatment_partialFrame_name", "AUDoctor_treatment_partialFrame_description", kGood, 0,
              {{au::kDataSizePosition, Bytes().u32be(static_cast<uint32_t>(whole)).data()}}},
             cleanFileThen({0x4A})}};
      }}},
    {"AU", "cut 2000 frames and 1 byte into the audio, the data size written again", kFFmpegAU, Container::AU,
     thenAUDataSizeToTheEnd(cutInsideAudio(Container::AU, 2000, 1)), "AUDoctor_error_partialFrame_title"},
    {"AU", "header size 20, less than the 24 bytes of the header", kSndfileAU, Container::AU,
     overwritten(Container::AU, nullptr, 4, bigEndian32(20)), "AUDoctor_error_badHeader_title"},
    {"AU", "encoding 99, out of range", kFFmpegAU, Container::AU, overwritten(Container::AU, nullptr, 12, bigEndian32(99)),
     "AUDoctor_error_badEncoding_title", "an unknown encoding leaves nothing to tell how to decode the audio"},
    {"AU", "channel count 0", kSndfileAU, Container::AU, overwritten(Container::AU, nullptr, 20, bigEndian32(0)),
     "AUDoctor_error_badChannels_title", "the channel count cannot be told from the file"},
    {"AU", "header size past the end of the file", kSndfileAU, Container::AU,
     overwritten(Container::AU, nullptr, 4, bigEndian32(0x7FFFFFF0)), "AUDoctor_error_badHeader_title"},

    // The header gone, salvaged with the format of the healthy take beside it.
    {"WAVE", "every byte before the audio zeroed, beside a healthy take", kSoxWAV16, Container::WAVE,
     headerZeroed(Container::WAVE), "Salvage_lostHeader_titleWithReference"},
    {"WAVE", "every byte before the audio zeroed, beside a healthy take", kSoxWAVSixChannels, Container::WAVE,
     headerZeroed(Container::WAVE), "Salvage_lostHeader_titleWithReference"},
    {"WAVE", "every byte before the audio zeroed, beside a healthy take", kFFmpegWAVFloat, Container::WAVE,
     headerZeroed(Container::WAVE), "Salvage_lostHeader_titleWithReference"},
    {"AIFF", "every byte before the audio zeroed, beside a healthy take", kFFmpegAIFF, Container::AIFF,
     headerZeroed(Container::AIFF), "Salvage_lostHeader_titleWithReference"},
    {"CAF", "every byte before the audio zeroed, beside a healthy take", kSndfileCAF24, Container::CAF,
     headerZeroed(Container::CAF), "Salvage_lostHeader_titleWithReference"},

    // Core Audio Format
    {"CAF", "data size 0, never written after a power loss", kSndfileCAF, Container::CAF,
     overwritten(Container::CAF, "data", 4, ByteList(8, 0)), "CAFDoctor_error_unknownChunk_title",
     "a CAF data chunk may be of any size, so the walk goes on into the audio, reads it as a chunk header and ends "
     "with an unknown chunk, for which the doctor proposes no treatment"},
    // Whole frames, and whole frames with part of the next: only whole ones count.
    cafCutShort(kFFmpegCAF, 0),
    cafCutShort(kFFmpegCAF, 3),
    cafCutShort(kFFmpegCAFFloat, 0),
    cafCutShort(kFFmpegCAFFloat, 3),
    cafCutShort(kSndfileCAF24, 0),
    cafCutShort(kSndfileCAF24, 5),
    cafCutShort(kSndfileCAFFloat, 0),
    cafCutShort(kSndfileCAFFloat, 7),
    {"CAF", "data size -1 with an info chunk after the audio", kSndfileCAF, Container::CAF,
     cafAudioToTheEndThen(makeChunk(Container::CAF, "info", Bytes().u32be(1).text("title").u8(0).text("Take").u8(0))),
     "CAFDoctor_error_chunksAfterAudio_title", nullptr, {{"CAFDoctor_error_chunksAfterAudio_title"}}},
    {"CAF", "five stray bytes after the last chunk", kSndfileCAF, Container::CAF,
     strayBytesAtTheEnd(Container::CAF, kStray), "Doctor_strayBytes_title"},
    {"CAF", "free chunk ID overwritten with zeros", kSndfileCAF, Container::CAF,
     overwritten(Container::CAF, "free", 0, {0, 0, 0, 0}), "CAFDoctor_error_unknownChunk_title",
     "an unknown chunk ends the walk and the doctor proposes no treatment, though the chunk's size still leads to "
     "the data chunk"},
    {"CAF", "desc chunk ID overwritten", kFFmpegCAF, Container::CAF,
     overwritten(Container::CAF, "desc", 0, {'d', 'e', 's', 'k'}), "CAFDoctor_error_descNotFirst_title",
     "the doctor proposes no treatment when the audio description is not the first chunk"},
    {"CAF", "second chan chunk before the audio", kFFmpegCAF, Container::CAF,
     duplicated(Container::CAF, "chan", "data"), "Doctor_duplicateChunk_title"},
};

// ---------------------------------------------------------------------------
// Running auscult-cli and reading the copies.

// Applies treatment NUMBER (1-based) of SOURCE into OUTPUT: the copy's chart,
// or nothing with the error when the repair failed.
std::optional<json> repairedChart(const fs::path& source, size_t number, const fs::path& output, std::string& error)
{
  const ProcessResult result = repair(source, static_cast<int>(number), output);
  if (result.status == 74 || result.out.empty()) {
    error = result.err;
    return std::nullopt;
  }
  return json::parse(result.out);
}

// How much of the clean file's audio a copy holds: the leading frames equal
// to the clean file's, sample by sample, and every frame libsndfile reads.
struct Recovered {
  bool readable = false;
  int64_t matching = 0;
  int64_t frames = 0;
};

Recovered compare(const DecodedAudio& clean, const fs::path& copy)
{
  const std::optional<DecodedAudio> audio = readWithLibsndfile(copy);
  if (!audio || audio->channels != clean.channels || audio->sampleRate != clean.sampleRate)
    return {};
  Recovered recovered{true, 0, audio->frames};
  const size_t channels = static_cast<size_t>(clean.channels);
  while (recovered.matching < std::min(audio->frames, clean.frames)) {
    const size_t at = static_cast<size_t>(recovered.matching) * channels;
    if (!std::equal(audio->samples.begin() + static_cast<std::ptrdiff_t>(at),
                    audio->samples.begin() + static_cast<std::ptrdiff_t>(at + channels),
                    clean.samples.begin() + static_cast<std::ptrdiff_t>(at)))
      break;
    ++recovered.matching;
  }
  return recovered;
}

const char* prognosisWord(int prognosis)
{
  switch (prognosis) {
  case 1: return "good";
  case 2: return "fair";
  case 3: return "poor";
  default: return "none";
  }
}

// One row of the report: one treatment applied to one corruption.
struct ReportRow {
  std::string format, corruption, writer, finding, treatment, prognosis, verdict, frames, note;
};

std::vector<ReportRow>& reportRows()
{
  static std::vector<ReportRow> rows;
  return rows;
}

std::vector<std::string>& reportNotes()
{
  static std::vector<std::string> notes;
  return notes;
}

// Where a copy that is still repairable can go: its treatments tried in turn,
// depth first, at most DEPTH more steps. The first path that ends in a copy
// that diagnoses done with every frame held, or else the first path tried.
struct Continuation {
  std::string steps;  // ", then NAME: VERDICT" for each step
  Recovered recovered;
  bool complete = false;
};

struct RepairRun {
  const TemporaryFolder& folder;
  const std::string extension;
  const DecodedAudio& clean;
  int64_t held;
  int copies = 0;

  bool holdsAll(const Recovered& r) const { return r.readable && r.matching == held && r.frames == held; }

  Continuation continueFrom(const fs::path& file, const json& chart, int depth)
  {
    Continuation here{"", compare(clean, file), false};
    here.complete = chart["verdict"] == "done" && holdsAll(here.recovered);
    if (here.complete || depth == 0 || chart["verdict"] != "repairable")
      return here;
    std::optional<Continuation> first;
    for (size_t i = 0; i < chart["treatments"].size(); ++i) {
      const std::string name = chart["treatments"][i]["name"];
      const fs::path next = folder / ("step" + std::to_string(++copies) + "." + extension);
      std::string error;
      const std::optional<json> repaired = repairedChart(file, i + 1, next, error);
      Continuation tried{", then " + name + ": repair failed", {}, false};
      if (repaired) {
        tried = continueFrom(next, *repaired, depth - 1);
        tried.steps = ", then " + name + ": " + (*repaired)["verdict"].get<std::string>() + tried.steps;
      }
      if (tried.complete)
        return tried;
      if (!first)
        first = tried;
    }
    return first.value_or(here);
  }
};

// Steps after the first treatment that a repair may need, one treatment
// each: a recording whose sizes were never written needs the header size,
// then the data size; a file cut inside its audio needs its container size,
// its audio chunk's size, the pad byte the odd chunk lacks and the frame
// count its header claims.
constexpr int kFurtherSteps = 3;

// The copy of a treatment the row pins, written by RESULT: the expected
// bytes, a clean diagnosis, and every frame the damaged file held.
void expectPinnedCopy(const Corruption& c, const ProcessResult& result, const fs::path& copy, const ByteList& expected,
                      const RepairRun& run)
{
  EXPECT_EQ(result.status, 0) << result.err;
  const json repaired = json::parse(result.out);
  EXPECT_EQ(repaired["file"], copy.string());
  expectCleanChart(repaired, doctorOf(c.container));
  expectClean(copy, doctorOf(c.container));
  EXPECT_TRUE(TemporaryFolder::read(copy) == expected) << "the copy is not the one expected";
  EXPECT_EQ(compare(run.clean, copy).matching, run.held) << "the frames the damaged file held, sample for sample";
}

// The row's course, from the damaged FILE and its CHART: each step's copy
// shows the step's findings; the last is clean and holds every frame.
void expectCourse(const Corruption& c, const fs::path& file, const json& chart, const ByteList& clean,
                  const ByteList& damaged, const RepairRun& run)
{
  EXPECT_EQ(chart["verdict"], "repairable");
  fs::path from = file;
  json fromChart = chart;
  for (size_t i = 0; i < c.pinned.course.size(); ++i) {
    const Step& step = c.pinned.course[i];
    SCOPED_TRACE(step.nameKey);
    const int number = treatmentNumber(fromChart, "nameKey", step.nameKey);
    ASSERT_NE(number, 0) << "no such treatment in " << fromChart.dump();
    const fs::path copy = run.folder / ("course" + std::to_string(i + 1) + "." + run.extension);
    const ProcessResult result = repair(from, number, copy);
    const bool last = i + 1 == c.pinned.course.size();
    ASSERT_EQ(result.status, last ? 0 : 1) << "0: a clean copy; 1: one still repairable. " << result.out << result.err;
    fromChart = json::parse(result.out);
    EXPECT_EQ(findings(fromChart), step.findings);
    from = copy;
  }
  expectCleanChart(fromChart, doctorOf(c.container));
  expectClean(from, doctorOf(c.container));
  EXPECT_TRUE(run.holdsAll(compare(run.clean, from))) << "the copy does not hold the " << run.held << " frames";
  if (c.pinned.courseCopy) {
    EXPECT_TRUE(TemporaryFolder::read(from) == c.pinned.courseCopy(clean, damaged)) << "the copy is not the one expected";
  }
}

class RepairEfficacy : public ::testing::TestWithParam<Corruption> {};

// Applies the plan "Repair" chooses (repair without --treatment), in one
// pass; without a plan nothing is written. Where the audio survives, the copy
// must be clean and hold every frame.
ReportRow applyRepairPlan(const Corruption& c, const fs::path& file, const json& chart, ReportRow row, RepairRun& run)
{
  const fs::path planned = run.folder / ("plan." + run.extension);
  const ProcessResult result = runCli({"repair", file.string(), "--output", planned.string(), "--json"});
  const json& plan = chart["repair"];
  if (plan.is_null()) {
    row.treatment = "**Repair**: no plan reaches a clean copy";
    EXPECT_EQ(result.status, 74) << result.err;
    EXPECT_FALSE(fs::exists(planned));
    EXPECT_NE(c.whyNot, nullptr) << "no repair plan reaches a clean copy";
    return row;
  }
  std::string steps;
  for (const json& step : plan["steps"])
    steps += (steps.empty() ? "" : ", then ") + step.get<std::string>();
  row.treatment = "**Repair**: " + steps;
  row.prognosis = prognosisWord(plan["prognosis"].get<int>());
  if (result.status != 0 || result.out.empty()) {
    ADD_FAILURE() << "the repair plan failed: " << result.status << " " << result.err;
    row.verdict = "repair failed";
    return row;
  }
  const Recovered recovered = compare(run.clean, planned);
  row.verdict = json::parse(result.out)["verdict"];
  row.frames = !recovered.readable ? "unreadable of " + std::to_string(run.clean.frames)
                                   : std::to_string(recovered.matching) + " of " + std::to_string(run.clean.frames);
  if (c.whyNot == nullptr) {
    EXPECT_EQ(row.verdict, "done") << "the repair plan's copy";
    EXPECT_TRUE(run.holdsAll(recovered)) << "the repair plan's copy does not hold the " << run.held << " frames";
  }
  return row;
}

TEST_P(RepairEfficacy, EveryTreatmentIsAppliedAndItsCopyRead)
{
  const Corruption& c = GetParam();
  const Recipe& recipe = c.recipe;
  if (!findProgram(recipe.program) || !findProgram("sox"))
    GTEST_SKIP() << recipe.program << " is not installed";
  TemporaryFolder folder;
  const fs::path clean = folder / (std::string("clean.") + recipe.extension);
  ASSERT_TRUE(recipe.write(folder, clean));
  const std::optional<DecodedAudio> cleanAudio = readWithLibsndfile(clean);
  ASSERT_TRUE(cleanAudio) << "libsndfile cannot read the clean file";
  ASSERT_GT(cleanAudio->frames, 0);
  const json cleanChart = diagnose(clean);
  ASSERT_EQ(cleanChart["verdict"], "done") << "the clean file must diagnose clean: " << cleanChart.dump();

  const Damaged damaged = c.damage(TemporaryFolder::read(clean), recipe);
  const int64_t held = damaged.framesHeld.value_or(cleanAudio->frames);
  const fs::path file = folder.write(std::string("damaged.") + recipe.extension, damaged.bytes);
  const json chart = diagnose(file);
  // A file whose header is gone has no doctor: it is salvaged.
  const bool salvaged = std::string_view(c.finding).starts_with("Salvage_");
  EXPECT_EQ(chart["doctor"], salvaged ? json() : json(doctorOf(c.container)));
  const std::vector<std::string> found = findings(chart);
  const bool reported = std::find(found.begin(), found.end(), c.finding) != found.end();
  EXPECT_TRUE(reported) << "expected " << c.finding << " in " << chart.dump();
  if (!c.pinned.findings.empty()) {
    EXPECT_EQ(found, c.pinned.findings);
  }
  const ByteList cleanBytes = TemporaryFolder::read(clean);
  std::vector<ExpectedRepair> pinnedRepairs;
  if (c.pinned.repairs) {
    pinnedRepairs = c.pinned.repairs(damaged.bytes);
    std::vector<ExpectedTreatment> treatments;
    for (const ExpectedRepair& r : pinnedRepairs)
      treatments.push_back(r.treatment);
    expectTreatments(chart, treatments);
  }

  const std::string written = std::to_string(cleanAudio->frames);
  ReportRow base{c.format, c.corruption, recipe.label, reported ? "`" + std::string(c.finding) + "`" : std::string("**not found**"), "", "", "", "",
                 ""};
  if (chart["treatments"].empty()) {
    base.treatment = "none proposed";
    base.verdict = chart["verdict"];
    reportRows().push_back(base);
  }

  bool someTreatmentRecoversAll = false;
  RepairRun run{folder, recipe.extension, *cleanAudio, held};
  for (size_t i = 0; i < chart["treatments"].size(); ++i) {
    const json& treatment = chart["treatments"][i];
    SCOPED_TRACE(treatment.dump());
    ReportRow row = base;
    row.treatment = treatment["name"].get<std::string>() + " (`" + treatment["descriptionKey"].get<std::string>() + "`)";
    row.prognosis = prognosisWord(treatment["prognosis"].get<int>());
    const fs::path copy = folder / ("copy" + std::to_string(i + 1) + "." + recipe.extension);
    const ProcessResult result = repair(file, static_cast<int>(i + 1), copy);
    EXPECT_TRUE(TemporaryFolder::read(file) == damaged.bytes) << "the repair changed the file under examination";
    if (result.status == 74 || result.out.empty()) {
      ADD_FAILURE() << "the repair failed: " << result.err;
      row.verdict = "repair failed";
      reportRows().push_back(row);
      continue;
    }
    const json repaired = json::parse(result.out);
    if (i < pinnedRepairs.size())
      expectPinnedCopy(c, result, copy, pinnedRepairs[i].copy(cleanBytes, damaged.bytes), run);
    const std::string verdict = repaired["verdict"];
    const Recovered recovered = compare(*cleanAudio, copy);
    row.verdict = verdict;
    row.frames = !recovered.readable ? "unreadable of " + written
                                     : std::to_string(recovered.matching) + " of " + written;
    if (recovered.readable && recovered.frames > recovered.matching)
      row.frames += " (+" + std::to_string(recovered.frames - recovered.matching) + " not in the original)";
    const bool allHeld = run.holdsAll(recovered);
    if (held < cleanAudio->frames)
      row.frames += ", held " + std::to_string(held);
    const Continuation continuation = run.continueFrom(copy, repaired, kFurtherSteps);
    if (continuation.complete)
      someTreatmentRecoversAll = true;
    if (!continuation.steps.empty()) {
      row.verdict += continuation.steps;
      row.note = "after the further steps: " + (continuation.recovered.readable
                                                    ? std::to_string(continuation.recovered.matching) + " of " + written
                                                    : std::string("unreadable"));
    }
    if (treatment["prognosis"] == 1 && (verdict != "done" || !allHeld)) {
      // A listed exception says why libsndfile and the copy's diagnosis disagree.
      if (c.whyNot == nullptr)
        ADD_FAILURE() << "prognosis good, but the copy is " << verdict << " with " << row.frames << " frames";
      row.note += std::string(row.note.empty() ? "" : "; ") + "**prognosis good, copy short of it**";
    }
    reportRows().push_back(row);
  }
  reportRows().push_back(applyRepairPlan(c, file, chart, base, run));

  if (!c.pinned.course.empty())
    expectCourse(c, file, chart, cleanBytes, damaged.bytes, run);

  if (c.whyNot == nullptr) {
    EXPECT_TRUE(someTreatmentRecoversAll)
        << "no treatment (with at most " << kFurtherSteps << " further steps) gave a copy that diagnoses done with the "
        << held << " frames the damaged file held";
  } else {
    EXPECT_FALSE(someTreatmentRecoversAll) << "the case says why not, but a treatment now recovers everything";
    reportNotes().push_back(std::string(c.format) + ", " + c.corruption + ": " + c.whyNot + ".");
  }
}

std::string caseName(const ::testing::TestParamInfo<Corruption>& info)
{
  // The writer tells apart rows of one corruption.
  std::string name = std::string(info.param.format) + "_" + info.param.corruption + "_" + info.param.recipe.label;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corruptions, RepairEfficacy, ::testing::ValuesIn(kCorruptions), caseName);

// ---------------------------------------------------------------------------
// The report, written after the whole table ran.

std::string cell(std::string text)
{
  for (size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2)
    text.replace(at, 1, "\\|");
  return text;
}

class ReportWriter : public ::testing::Environment {
public:
  void TearDown() override
  {
    const char* path = std::getenv("AUSCULT_EFFICACY_REPORT");
    if (path == nullptr || *path == '\0')
      return;
    std::ofstream out(path);
    out << "# Repair efficacy\n\n"
        << "Generated by `scripts/repair-efficacy.sh docs/repair-efficacy.md [TEST-BINARY]` from the repository\n"
        << "root after a build (the binary defaults to build/default/tests/efficacy/auscult-efficacy-tests; the\n"
        << "script builds nothing). Each corruption is made in code from a clean file written by a real writer;\n"
        << "every treatment Auscult proposes is applied with `auscult-cli repair`, the copy is diagnosed again and\n"
        << "read with libsndfile. *Frames* counts the copy's frames that are sample-identical to the clean file's,\n"
        << "from the first on, of the frames the writer wrote; *held* is what the damaged file still held when\n"
        << "that is less. *Verdict* is the copy's diagnosis; for a copy that is still repairable, the further\n"
        << "steps that go furthest follow (the copies' treatments tried in turn, at most three more steps), and\n"
        << "*Note* gives the frames after them. Rows whose prognosis is good but whose copy is not done with\n"
        << "every frame held are marked.\n\n"
        << "| Format | Corruption | Clean file | Finding | Treatment | Prognosis | Verdict after repair | Frames | Note |\n"
        << "|---|---|---|---|---|---|---|---|---|\n";
    for (const ReportRow& row : reportRows()) {
      out << "| " << cell(row.format) << " | " << cell(row.corruption) << " | " << cell(row.writer) << " | "
          << cell(row.finding) << " | " << cell(row.treatment) << " | " << cell(row.prognosis) << " | "
          << cell(row.verdict) << " | " << cell(row.frames) << " | " << cell(row.note) << " |\n";
    }
    if (!reportNotes().empty()) {
      out << "\nCorruptions no treatment recovers in full:\n\n";
      for (const std::string& note : reportNotes())
        out << "- " << note << "\n";
    }
  }
};

const ::testing::Environment* const kReportWriter = ::testing::AddGlobalTestEnvironment(new ReportWriter);

}  // namespace
}  // namespace auscult::test
