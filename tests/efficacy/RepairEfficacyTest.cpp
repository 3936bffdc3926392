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
// and then its data size set). With AUSCULT_EFFICACY_REPORT naming a file, the run also writes
// the table as markdown there (scripts/repair-efficacy.sh).
#include "support/ContainerBytes.h"
#include "support/AudioTools.h"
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

// 0.1 s of a stereo tone at 44100 Hz: 4410 frames.
Recipe ffmpeg(const char* label, const char* extension, const std::string& codec, std::vector<std::string> extra,
              size_t bytesPerFrame)
{
  return {label, "ffmpeg", extension,
          [codec, extra](const TemporaryFolder&, const fs::path& out) { return writeWithFFmpeg(out, codec, 2, extra); },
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
const Recipe kFFmpegWAV = ffmpeg("ffmpeg, 16-bit, bext and LIST", "wav", "pcm_s16le",
                                 {"-write_bext", "1", "-metadata", "title=Take 1"}, 4);
const Recipe kSndfileWAV24 = sndfile("sndfile-convert, 24-bit", "wav", "-pcm24", 6);
const Recipe kSndfileW64 = sndfile("sndfile-convert, 16-bit", "w64", "-pcm16", 4);
const Recipe kFFmpegW64 = ffmpeg("ffmpeg, 24-bit", "w64", "pcm_s24le", {"-f", "w64"}, 6);
const Recipe kSoxAIFF = sox("sox, 16-bit, COMT", "aiff", {"-b", "16"}, 4);
const Recipe kFFmpegAIFF = ffmpeg("ffmpeg, 16-bit, NAME and ANNO", "aiff", "pcm_s16be",
                                  {"-metadata", "title=Take 1", "-metadata", "comment=second take"}, 4);
const Recipe kSndfileAIFC = sndfile("sndfile-convert, AIFF-C float, PEAK", "aiff", "-float32", 8);
const Recipe kSndfileAU = sndfile("sndfile-convert, 16-bit", "au", "-pcm16", 4);
const Recipe kFFmpegAU = ffmpeg("ffmpeg, 16-bit", "au", "pcm_s16be", {}, 4);
const Recipe kSndfileCAF = sndfile("sndfile-convert, 16-bit, free", "caf", "-pcm16", 4);
const Recipe kFFmpegCAF = ffmpeg("ffmpeg, 16-bit, chan and info", "caf", "pcm_s16be", {}, 4);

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

ByteList bigEndian32(uint32_t value)
{
  return Bytes().u32be(value).data();
}

// ---------------------------------------------------------------------------
// The table.

struct Corruption {
  const char* format;
  const char* corruption;
  const Recipe& recipe;
  Container container;
  Damage damage;
  const char* finding;  // the title key of the error row that reports it
  // Why no treatment gives a clean copy with every frame; nothing when one must.
  const char* whyNot = nullptr;
};

void PrintTo(const Corruption& c, std::ostream* out)
{
  *out << c.format << ": " << c.corruption;
}

const char* const kBadIDInMidFile =
    "the doctor offers to cut the file before the bad chunk or to let the chunk before it run to the end of the "
    "file; both drop the audio after it, and a treatment that renames the chunk (whose size still leads to the next "
    "chunk) is not offered";

const ByteList kStray = {0x4A, 0x55, 0x4E, 0x4B, 0x21};  // "JUNK!": five bytes that belong to no chunk

const Corruption kCorruptions[] = {
    // RIFF WAVE
    {"WAVE", "RIFF and data sizes 0, never written after a power loss", kSoxWAV16, Container::WAVE,
     sizesLeftAt(Container::WAVE, "data", 0), "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"WAVE", "RIFF and data sizes 0xFFFFFFFF, left by a streaming writer", kFFmpegWAV, Container::WAVE,
     sizesLeftAt(Container::WAVE, "data", 0xFFFFFFFF), "WAVEDoctor_error_iffSizeTooBig_title"},
    {"WAVE", "cut 3000 frames and 4 bytes into the audio", kSndfileWAV24, Container::WAVE,
     cutInsideAudio(Container::WAVE, 3000, 4), "WAVEDoctor_error_iffSizeTooBig_title"},
    {"WAVE", "five stray bytes after the last chunk", kSoxWAV16, Container::WAVE,
     strayBytesAtTheEnd(Container::WAVE, kStray), "WAVEDoctor_error_iffSizeTooSmall_title"},
    {"WAVE", "odd-sized chunk before the audio with a blank as its pad byte", kSoxWAV16, Container::WAVE,
     chunkInsertedBefore(Container::WAVE, "data",
                         [](const ByteList&) {
                           ByteList chunk = makeChunk(Container::WAVE, "iXML", letters(13));
                           chunk.back() = ' ';
                           return chunk;
                         }),
     "Doctor_error_title"},
    {"WAVE", "odd-sized chunk before the audio without its pad byte", kSndfileWAV24, Container::WAVE,
     chunkInsertedBefore(Container::WAVE, "data",
                         [](const ByteList&) { return makeChunk(Container::WAVE, "iXML", letters(7), true); }),
     "Doctor_padMissing_midFile_title"},
    {"WAVE", "LIST chunk ID overwritten with zeros", kFFmpegWAV, Container::WAVE,
     overwritten(Container::WAVE, "LIST", 0, {0, 0, 0, 0}), "WAVEDoctor_error_badChunkName_title", kBadIDInMidFile},
    {"WAVE", "second fmt chunk before the audio", kSoxWAV16, Container::WAVE,
     duplicated(Container::WAVE, "fmt ", "data"), "Doctor_duplicateChunk_title"},
    {"WAVE", "form type WAVE overwritten with zeros", kSoxWAV16, Container::WAVE,
     overwritten(Container::WAVE, nullptr, 8, {0, 0, 0, 0}), "WAVEDoctor_error_badRIFFType_title"},
    {"WAVE", "bext chunk of 256 bytes (a bext chunk holds at least 602)", kFFmpegWAV, Container::WAVE,
     replacedChunk(Container::WAVE, "bext", letters(256)), "Doctor_error_title"},
    {"WAVE", "sizes 0 in a 32-bit float file with a fact chunk", kSoxWAVFloat, Container::WAVE,
     sizesLeftAt(Container::WAVE, "data", 0), "WAVEDoctor_error_iffSizeTooSmall_title"},

    // Sony Wave64
    {"Wave64", "file and data sizes 0, never written after a power loss", kSndfileW64, Container::Wave64,
     sizesLeftAt(Container::Wave64, "data", 0), "Doctor_error_title"},
    {"Wave64", "cut 2000 frames and 3 bytes into the audio", kFFmpegW64, Container::Wave64,
     cutInsideAudio(Container::Wave64, 2000, 3), "WAV64Doctor_error_badFileSize_title"},
    {"Wave64", "riff GUID damaged", kSndfileW64, Container::Wave64, overwritten(Container::Wave64, nullptr, 6, {0xFF}),
     "WAV64Doctor_error_badRIFFGUID_title"},
    {"Wave64", "wave GUID damaged", kFFmpegW64, Container::Wave64, overwritten(Container::Wave64, nullptr, 30, {0xFF}),
     "WAV64Doctor_error_badRIFFHeader_title"},
    {"Wave64", "32 stray bytes after the last chunk, counted by the file size", kSndfileW64, Container::Wave64,
     strayBytesAtTheEnd(Container::Wave64, letters(32), true), "Doctor_error_title",
     "the repair keeps the stray bytes as a chunk of their own after the data chunk, which it leaves as it was, but "
     "libsndfile reads a Wave64 data chunk to the end of the file and so decodes them as 8 more frames"},

    // AIFF and AIFF-C
    {"AIFF", "FORM and SSND sizes 0, never written after a power loss", kSoxAIFF, Container::AIFF,
     sizesLeftAt(Container::AIFF, "SSND", 0), "AIFFDoctor_error_iffSizeTooSmall_title"},
    {"AIFF", "FORM and SSND sizes 0xFFFFFFFF, left by a streaming writer", kFFmpegAIFF, Container::AIFF,
     sizesLeftAt(Container::AIFF, "SSND", 0xFFFFFFFF), "AIFFDoctor_error_iffSizeTooBig_title"},
    {"AIFF-C", "cut 1500 frames and 5 bytes into the audio", kSndfileAIFC, Container::AIFF,
     cutInsideAudio(Container::AIFF, 1500, 5), "AIFFDoctor_error_iffSizeTooBig_title"},
    {"AIFF", "five stray bytes after the last chunk, counted by the FORM size", kSoxAIFF, Container::AIFF,
     strayBytesAtTheEnd(Container::AIFF, kStray, true), "AIFFDoctor_error_lastChunkTooShort_title"},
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
     overwritten(Container::AIFF, "COMT", 0, {0, 0, 0, 0}), "AIFFDoctor_error_badChunkName_title", kBadIDInMidFile},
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
    {"AU", "header size 20, less than the 24 bytes of the header", kSndfileAU, Container::AU,
     overwritten(Container::AU, nullptr, 4, bigEndian32(20)), "AUDoctor_error_badHeader_title"},
    {"AU", "encoding 99, out of range", kFFmpegAU, Container::AU, overwritten(Container::AU, nullptr, 12, bigEndian32(99)),
     "AUDoctor_error_badEncoding_title", "an unknown encoding leaves nothing to tell how to decode the audio"},
    {"AU", "channel count 0", kSndfileAU, Container::AU, overwritten(Container::AU, nullptr, 20, bigEndian32(0)),
     "AUDoctor_error_badChannels_title", "the channel count cannot be told from the file"},
    {"AU", "header size past the end of the file", kSndfileAU, Container::AU,
     overwritten(Container::AU, nullptr, 4, bigEndian32(0x7FFFFFF0)), "AUDoctor_error_badHeader_title"},

    // Core Audio Format
    {"CAF", "data size 0, never written after a power loss", kSndfileCAF, Container::CAF,
     overwritten(Container::CAF, "data", 4, ByteList(8, 0)), "CAFDoctor_error_unknownChunk_title",
     "a CAF data chunk may be of any size, so the walk goes on into the audio, reads it as a chunk header and ends "
     "with an unknown chunk, for which the doctor proposes no treatment"},
    {"CAF", "cut 2000 frames and 3 bytes into the audio", kFFmpegCAF, Container::CAF,
     cutInsideAudio(Container::CAF, 2000, 3), "Doctor_error_title"},
    {"CAF", "five stray bytes after the last chunk", kSndfileCAF, Container::CAF,
     strayBytesAtTheEnd(Container::CAF, kStray), "Doctor_error_title"},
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

json diagnose(const fs::path& file)
{
  return json::parse(runProcess(AUSCULT_CLI, {"--json", file.string()}).out);
}

std::vector<std::string> findings(const json& chart)
{
  std::vector<std::string> keys;
  for (const json& entry : chart["entries"]) {
    if (entry["kind"] == "error" && entry["titleKey"].is_string())
      keys.push_back(entry["titleKey"]);
  }
  return keys;
}

// Applies treatment NUMBER (1-based) of SOURCE into OUTPUT: the copy's chart,
// or nothing with the error when the repair failed.
std::optional<json> repair(const fs::path& source, size_t number, const fs::path& output, std::string& error)
{
  const ProcessResult result = runProcess(AUSCULT_CLI, {"repair", source.string(), "--treatment", std::to_string(number),
                                                        "--output", output.string(), "--json"});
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
      const std::optional<json> repaired = repair(file, i + 1, next, error);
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

class RepairEfficacy : public ::testing::TestWithParam<Corruption> {};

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
  const std::vector<std::string> found = findings(chart);
  const bool reported = std::find(found.begin(), found.end(), c.finding) != found.end();
  EXPECT_TRUE(reported) << "expected " << c.finding << " in " << chart.dump();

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
    std::string error;
    const std::optional<json> repaired = repair(file, i + 1, copy, error);
    if (!repaired) {
      ADD_FAILURE() << "the repair failed: " << error;
      row.verdict = "repair failed";
      reportRows().push_back(row);
      continue;
    }
    const std::string verdict = (*repaired)["verdict"];
    const Recovered recovered = compare(*cleanAudio, copy);
    row.verdict = verdict;
    row.frames = !recovered.readable ? "unreadable of " + written
                                     : std::to_string(recovered.matching) + " of " + written;
    if (recovered.readable && recovered.frames > recovered.matching)
      row.frames += " (+" + std::to_string(recovered.frames - recovered.matching) + " not in the original)";
    const bool allHeld = run.holdsAll(recovered);
    if (held < cleanAudio->frames)
      row.frames += ", held " + std::to_string(held);
    const Continuation continuation = run.continueFrom(copy, *repaired, kFurtherSteps);
    if (continuation.complete)
      someTreatmentRecoversAll = true;
    if (!continuation.steps.empty()) {
      row.verdict += continuation.steps;
      row.note = "after the further steps: " + (continuation.recovered.readable
                                                    ? std::to_string(continuation.recovered.matching) + " of " + written
                                                    : std::string("unreadable"));
    }
    if (treatment["prognosis"] == 1 && (verdict != "done" || !allHeld))
      row.note += std::string(row.note.empty() ? "" : "; ") + "**prognosis good, copy short of it**";
    reportRows().push_back(row);
  }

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
  std::string name = std::string(info.param.format) + "_" + info.param.corruption;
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
