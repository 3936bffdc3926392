/*
 * Turns a set of format, label, chunk and range settings into a copy plan, without writing any
 * file. One path fills the settings from an existing source; planning then checks them against the
 * format's own description, converts the frame range to bytes and has the container writer lay out
 * the result. The settings stay unchanged, so the same object can be planned again.
 */
#include "rebuild/AudioRebuild.h"

#include "platform/QORLocalizedString.h"
#include "rebuild/AudioContainerWriter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace auscult {
namespace {

bool sameRate(double a, double b)
{
  // NaN never equals itself, so without the second test a NaN rate taken over unchanged would
  // count as a mismatch.
  return a == b || (std::isnan(a) && std::isnan(b));
}

template <typename Value>
QORError mismatch(const char* what, const Value& asked, const Value& has)
{
  return QORError(QORLocalizedFormat("QORAudioStream_error_mismatch", QORLocalizedString(what), asked, has));
}

}  // namespace

AudioRebuild AudioRebuild::of(const QORAudioFileReader& source)
{
  AudioRebuild rebuild;
  rebuild.setFormat(source.format());
  rebuild.setSampleRate(source.sampleRate());
  rebuild.setNumberOfChannels(source.numberOfChannels());
  rebuild.setBitDepth(source.bitDepth());
  rebuild.setFloatingPoint(source.isFloatingPoint());
  std::vector<size_t> indexes(source.labels().size());
  // Indexes 0, 1, 2 and so on put each label at the current end, which keeps the source's order.
  std::iota(indexes.begin(), indexes.end(), size_t(0));
  rebuild.insertLabels(source.labels(), indexes);
  rebuild.metadata_ = source.metadata();
  rebuild.setRange(0.0, source.length());
  return rebuild;
}

void AudioRebuild::insertLabels(const std::vector<ChannelLabel>& labels, const std::vector<size_t>& indexes)
{
  const size_t count = std::min(labels.size(), indexes.size());
  for (size_t i = 0; i < count; ++i) {
    // An index past the end appends. With A, B in place, inserting X at 0 and Y at 9 gives X, A,
    // B, Y, as 9 is cut to the new size, 3.
    const size_t at = std::min(indexes[i], labels_.size());
    labels_.insert(labels_.begin() + static_cast<std::ptrdiff_t>(at), labels[i]);
  }
}

std::optional<CopyPlan> AudioRebuild::planOver(const QORAudioFileReader& source, QORError* error) const
{
  // Must come first: it refuses an unset format, which is dereferenced below.
  if (!checkSettings(error))
    return std::nullopt;
  AudioContainerWriter::Input layout;
  layout.format = *format_;
  layout.labels = labels_;
  layout.metadata = metadata_;
  // With 4-byte packets of one frame, start 10 and length 5 give 20 bytes from 40 bytes into the
  // audio.
  if (!source.byteRangeOfFrames(rangeStart_, rangeLength_, layout.audioOffset, layout.audioLength, error))
    return std::nullopt;
  AudioContainerWriter container;
  QORError cause;
  // The cause is kept apart so that the reported error can name the source's path as well.
  if (!container.prepare(std::move(layout), &cause)) {
    report(error, QORError(QORLocalizedFormat("AudioRebuild_error_layout", source.path().string(),
                                              cause.localizedDescription())));
    return std::nullopt;
  }
  return container.plan();
}

// The rebuild copies the audio's bytes: what it is asked to make of them
// must be what the format says they are.
bool AudioRebuild::checkSettings(QORError* error) const
{
  if (!format_ || format_->description.empty()) {
    report(error, QORError(QORLocalizedString("AudioRebuild_error_noFormat")));
    return false;
  }
  // Decoded from the description because those are the bytes the new file will carry.
  const AudioFormatProperties has = propertiesOfFormat(*format_);
  std::optional<QORError> problem;
  // Only the first difference is reported, in this order.
  if (!sameRate(sampleRate_, has.sampleRate))
    problem = mismatch("QORAudioStream_sampleRate", sampleRate_, has.sampleRate);
  else if (numberOfChannels_ != has.numberOfChannels)
    problem = mismatch("QORAudioStream_channels", numberOfChannels_, has.numberOfChannels);
  else if (bitDepth_ != has.bitDepth)
    problem = mismatch("QORAudioStream_bitDepth", bitDepth_, has.bitDepth);
  else if (floatingPoint_ != has.floatingPoint)
    problem = mismatch("QORAudioStream_floatingPoint", floatingPoint_ ? "float" : "integer",
                       has.floatingPoint ? "float" : "integer");
  if (problem)
    report(error, *problem);
  return !problem;
}

}  // namespace auscult
