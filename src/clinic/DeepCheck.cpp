/*
 * Reads the audio of a diagnosed file in one pass and turns what it learns into chart rows. run
 * clamps the audio range to the file, then readAudio feeds each block to the MD5 digest and, where
 * the samples can be decoded, to the lost sector search at the same time. Only after a complete
 * read are the digest finished, the stored checksum compared and the search judged, so a cancelled
 * or failed pass leaves those results empty. rowsOf works from the DeepCheckResult alone and needs
 * neither the file nor the search.
 */
#include "clinic/DeepCheck.h"

#include "chart/ErrorChartEntry.h"
#include "chart/NoteChartEntry.h"
#include "clinic/AudioSampleDecoder.h"
#include "metadata/TimeText.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <fmt/format.h>

namespace auscult {
namespace {

// Tries both byte orders, because the stored value may be the digest written as a little-endian
// number: a digest beginning 01 02 is then stored ending 02 01. The reversed order is tested
// first, so a digest that reads the same both ways counts as littleEndianNumber. When neither
// matches, matchingOrder stays empty, which storedChecksumRow reports as changed audio.
StoredChecksumCheck compared(const MD5Digest::Value& stored, const MD5Digest::Value& digest)
{
  StoredChecksumCheck check;
  check.stored = stored;
  MD5Digest::Value reversed = digest;
  std::reverse(reversed.begin(), reversed.end());
  if (stored == reversed)
    check.matchingOrder = StoredChecksumCheck::Order::littleEndianNumber;
  else if (stored == digest)
    check.matchingOrder = StoredChecksumCheck::Order::digestOrder;
  return check;
}

// Reads [OFFSET, OFFSET + LENGTH) of FILE into the digest and the search,
// each block but the last ending on a sector boundary of the file.
bool readAudio(QORFileReader& file, uint64_t offset, uint64_t length, MD5Digest& digest,
               LostSectorSearch* search, std::atomic<float>* progress, const std::atomic<bool>* cancel,
               DeepCheckResult& result)
{
  // One buffer serves every block, which bounds the memory whatever the length of the audio.
  std::vector<uint8_t> buffer(DeepCheck::kReadBlockSize);
  QORError error;
  if (!file.setPosition(offset, &error)) {
    result.readFailure = error.localizedDescription();
    return false;
  }
  // The sum stays within the file because run has clamped the length. With a length of 0 the loop
  // never runs, and the digest is that of no bytes.
  const uint64_t end = offset + length;
  uint64_t position = offset;
  while (position < end) {
    // Looked at once per block, so a cancel takes effect after at most one more block has been
    // read and digested.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      result.cancelled = true;
      return false;
    }
    // Rounds the end of the block down to a sector boundary. With 512-byte sectors and a position
    // of 1000, 4195304 is rounded down to 4194816, so the first block has 4193816 bytes and later
    // ones the full 4194304. The count therefore never exceeds the buffer, and min cuts the last
    // block at the end of the audio.
    const uint64_t blockEnd = (position + DeepCheck::kReadBlockSize) / LostSectorSearch::kBlockSize *
                              LostSectorSearch::kBlockSize;
    uint64_t count = std::min(end, blockEnd) - position;
    const uint64_t wanted = count;
    // getBuffer puts the number of bytes it read into count, hence the copy in wanted. A short
    // read is a failure even when the call succeeds, since a digest of part of the audio would
    // match nothing.
    if (!file.getBuffer(buffer.data(), count, &error) || count != wanted) {
      result.readFailure = count != wanted ? "the file ended before its audio" : error.localizedDescription();
      return false;
    }
    const std::span<const uint8_t> bytes(buffer.data(), count);
    // The search reads the block on a thread of its own while the digest
    // takes it here: the pass then costs about what hashing alone does.
    std::future<void> searched;
    if (search != nullptr) {
      try {
        searched = std::async(std::launch::async, [search, position, bytes] { search->feed(position, bytes); });
      } catch (const std::system_error&) {
        // std::async throws before the task has started, so the block is still fed exactly once.
        search->feed(position, bytes);  // no thread to be had: here, after all
      }
    }
    digest.update(bytes);
    // Wait before the next round: the task reads the shared buffer, which the next getBuffer
    // overwrites, and the search must get its blocks one at a time and in order. get() also
    // rethrows whatever feed threw.
    if (searched.valid())
      searched.get();
    position += count;
    // The length cannot be 0 here, because the loop runs only while bytes remain.
    if (progress != nullptr)
      progress->store(static_cast<float>(position - offset) / static_cast<float>(length), std::memory_order_relaxed);
  }
  return true;
}

std::shared_ptr<ChartEntry> fingerprintRow(const DeepCheckResult& result)
{
  auto entry = ChartEntry::entry();
  entry->setTitle(localized("DeepCheck_fingerprint_title"));
  entry->addContentItem(localized("DeepCheck_fingerprint_md5"), "", result.audioMD5Text(), false);
  entry->addContentItem(localized("DeepCheck_fingerprint_bytes"), "",
                        QORLocalizedFormat("DeepCheck_fingerprint_bytes_value", result.audioLength, result.audioOffset),
                        false);
  return entry;
}

// Call only when storedChecksum is set, as it is dereferenced unchecked. A mismatch gives a
// warning that shows both values; a match gives a row that also names the byte order that fitted.
std::shared_ptr<ChartEntry> storedChecksumRow(const DeepCheckResult& result)
{
  const StoredChecksumCheck& check = *result.storedChecksum;
  if (!check.matchingOrder) {
    auto finding = ErrorChartEntry::entry();
    finding->setLevel(ChartEntryLevelWarning);
    finding->setTitle(localized("DeepCheck_error_checksumChanged_title"));
    finding->setDescription(localizedFormat("DeepCheck_error_checksumChanged_description",
                                            MD5Digest::hexOf(check.stored), result.audioMD5Text()));
    return finding;
  }
  auto entry = ChartEntry::entry();
  entry->setTitle(localized("DeepCheck_checksumVerified_title"));
  entry->setLevel(ChartEntryLevelDone);
  entry->addContentItem(localized("DeepCheck_checksum_stored"), "", MD5Digest::hexOf(check.stored), false);
  entry->addContentItem(localized("DeepCheck_checksum_order"), "",
                        QORLocalizedString(*check.matchingOrder == StoredChecksumCheck::Order::littleEndianNumber
                                               ? "DeepCheck_checksum_order_littleEndianNumber"
                                               : "DeepCheck_checksum_order_digestOrder"),
                        false);
  return entry;
}

std::shared_ptr<ChartEntry> lostSectorsRow(const LostSectorSearch::Result& lost)
{
  auto finding = ErrorChartEntry::entry();
  finding->setLevel(ChartEntryLevelWarning);
  finding->setTitle(localized("DeepCheck_error_lostSectors_title"));
  finding->setDescription(localizedFormat("DeepCheck_error_lostSectors_description", lost.count));
  for (size_t i = 0; i < lost.runs.size(); ++i) {
    const LostSectorRun& run = lost.runs[i];
    // Runs are numbered from 1, the duration goes from seconds to milliseconds, and the end offset
    // is that of the last byte: 512 bytes at 4096 span 4096 to 4607.
    finding->addContentItem(localizedFormat("DeepCheck_lostSectors_run", i + 1), "",
                            QORLocalizedFormat("DeepCheck_lostSectors_run_value", clockTime(run.seconds),
                                               fmt::format("{:.1f}", run.duration * 1000.0), run.offset,
                                               run.offset + run.length - 1, fmt::format("{:02X}", run.fill)),
                            false);
  }
  // The count can exceed the runs that are listed. With 25 counted and 20 listed, this row says 5.
  if (lost.count > lost.runs.size())
    finding->addContentItem(localized("DeepCheck_lostSectors_more"), "",
                            fmt::format("{}", lost.count - lost.runs.size()), false);
  return finding;
}

std::shared_ptr<ChartEntry> nonFiniteRow(const DeepCheckResult& result)
{
  auto finding = ErrorChartEntry::entry();
  finding->setLevel(ChartEntryLevelWarning);
  finding->setTitle(localized("DeepCheck_error_nonFinite_title"));
  finding->setDescription(localizedFormat("DeepCheck_error_nonFinite_description", result.nonFiniteSamples,
                                          clockTime(result.firstNonFiniteSeconds.value_or(0.0))));
  return finding;
}

}  // namespace

DeepCheckResult DeepCheck::run(QORFileReader& file, const AudioFacts& facts, std::atomic<float>* progress,
                               const std::atomic<bool>* cancel)
{
  DeepCheckResult result;
  // Without a located audio range the result stays empty, and rowsOf makes no rows of it. An
  // offset beyond the file must stop here, or the unsigned subtraction below would wrap round.
  if (!facts.audioOffset || !facts.audioLength || *facts.audioOffset > file.length())
    return result;
  result.audioOffset = *facts.audioOffset;
  // A damaged header may promise more than the file holds: with 1000 bytes in the file, audio at
  // 44 and a declared length of 2000, 956 bytes are read.
  result.audioLength = std::min(*facts.audioLength, file.length() - result.audioOffset);

  std::optional<LostSectorSearch> search;
  const std::optional<AudioSampleDecoder> decoder = AudioSampleDecoder::of(facts);
  // The rate must be positive because frames are divided by it below to give seconds. Without a
  // search the digest is still taken, and lostSectors stays empty.
  if (decoder && facts.sampleRate && *facts.sampleRate > 0)
    search.emplace(*decoder, *facts.sampleRate, result.audioOffset, result.audioLength);

  MD5Digest digest;
  file.setCached(false);
  const bool read = readAudio(file, result.audioOffset, result.audioLength, digest, search ? &*search : nullptr,
                              progress, cancel, result);
  // Caching comes back on before the result is looked at, so that a failed or cancelled read
  // restores it too.
  file.setCached(true);
  if (!read)
    return result;
  result.audioMD5 = digest.finish();
  if (facts.storedAudioMD5)
    result.storedChecksum = compared(*facts.storedAudioMD5, *result.audioMD5);
  if (search) {
    result.lostSectors = search->judge(file);
    result.nonFiniteSamples = search->nonFiniteSamples();
    // Frame 96000 at 48000 Hz gives 2.0 seconds. The rate is known to be set, since the search
    // exists only with one.
    if (const std::optional<uint64_t> frame = search->firstNonFiniteFrame())
      result.firstNonFiniteSeconds = static_cast<double>(*frame) / *facts.sampleRate;
  }
  return result;
}

std::vector<std::shared_ptr<ChartEntry>> DeepCheck::rowsOf(const DeepCheckResult& result)
{
  std::vector<std::shared_ptr<ChartEntry>> rows;
  // A cancelled check says nothing at all, while a failed read yields a single note and no
  // findings, as the audio was not seen to its end.
  if (result.cancelled)
    return rows;
  if (!result.readFailure.empty()) {
    auto note = NoteChartEntry::entry();
    note->setTitle(localized("DeepCheck_note_unread_title"));
    note->setDescription(localizedFormat("DeepCheck_note_unread_description", result.readFailure));
    rows.push_back(note);
    return rows;
  }
  if (!result.audioMD5)
    return rows;
  rows.push_back(fingerprintRow(result));
  if (result.storedChecksum)
    rows.push_back(storedChecksumRow(result));
  if (result.lostSectors && result.lostSectors->count > 0)
    rows.push_back(lostSectorsRow(*result.lostSectors));
  if (result.nonFiniteSamples > 0)
    rows.push_back(nonFiniteRow(result));
  return rows;
}

}  // namespace auscult
