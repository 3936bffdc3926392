/*
 * Writes the new audio file as the last step of a stream. Initializing checks the settings, finds
 * the byte range to copy and prepares the container; rendering creates the file and pulls the
 * audio through the reader stage; uninitializing drops both the container and the link to the
 * reader. Rendering relies on a successful initialize, as it uses the format, container and input
 * without testing them. A path is remembered as partial from creation until the file is complete,
 * so unfinished output gets removed.
 */
#include "rebuild/AudioStreamWriter.h"

#include "platform/FileURL.h"
#include "rebuild/AudioStreamReader.h"
#include "platform/QORFileWriter.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace auscult {
namespace {

bool sameRate(double a, double b)
{
  // Lets two NaN rates match, which plain equality would not.
  return a == b || (std::isnan(a) && std::isnan(b));
}

template <typename Value>
QORError mismatch(const char* what, const Value& asked, const Value& has)
{
  return QORError(QORLocalizedFormat("QORAudioStream_error_mismatch", QORLocalizedString(what), asked, has));
}

}  // namespace

// Both outcomes of render clear the partial path, so this matters when an exception leaves render
// midway.
AudioStreamWriter::~AudioStreamWriter()
{
  if (!partialURL_.empty())
    ::unlink(partialURL_.c_str());
}

void AudioStreamWriter::insertLabels(const std::vector<ChannelLabel>& labels, const std::vector<size_t>& indexes)
{
  const size_t count = std::min(labels.size(), indexes.size());
  for (size_t i = 0; i < count; ++i) {
    // The size is read anew for each label, so indexes count those just inserted: into an empty
    // list, 0 and 1 give both labels in order.
    const size_t at = std::min(indexes[i], labels_.size());
    labels_.insert(labels_.begin() + static_cast<std::ptrdiff_t>(at), labels[i]);
  }
}

bool AudioStreamWriter::initialize(QORAudioProcessor* input, QORError* error)
{
  // The cast gives null for a missing input and for a stage of another type, so one test covers
  // both.
  input_ = dynamic_cast<AudioStreamReader*>(input);
  if (input_ == nullptr || input_->audioFile() == nullptr) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_noInput", identifier())));
    return false;
  }
  if (!checkSettings(error))
    return false;
  AudioContainerWriter::Input layout;
  layout.format = *format_;
  layout.labels = labels_;
  layout.metadata = metadata_;
  if (!input_->audioFile()->byteRangeOfFrames(rangeStart_, rangeLength_, layout.audioOffset, layout.audioLength, error))
    return false;
  // Built afresh for each run, so no state of an earlier layout remains.
  container_.emplace();
  if (!container_->prepare(std::move(layout), error)) {
    container_.reset();
    return false;
  }
  return true;
}

// The writer copies the audio's bytes: what it is asked to write must be
// what the format says they are.
bool AudioStreamWriter::checkSettings(QORError* error) const
{
  if (!format_ || format_->description.empty()) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_notSet", identifier(), "format")));
    return false;
  }
  // Both parts are needed for the path that render builds.
  if (baseDirectory_.empty() || baseFilename_.empty()) {
    report(error, QORError(QORLocalizedFormat("QORAudioStream_error_notSet", identifier(), "base filename")));
    return false;
  }
  const AudioFormatProperties has = propertiesOfFormat(*format_);
  std::optional<QORError> problem;
  // Equal depths are not enough: 32-bit float asked of a 32-bit integer format passes the first
  // three tests and fails the last.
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

bool AudioStreamWriter::render(QORError* error)
{
  // Clears what an earlier run left, so a failure now cannot show an old result.
  outputFailure_ = OutputFailure::none;
  resultURL_.clear();
  // The extension is appended, not substituted, so a base filename "a.b" keeps its ".b".
  const std::filesystem::path path =
      baseDirectory_ / (baseFilename_ + "." + extensionOfContainer(format_->container));
  if (!FileURL::createFile(path, error)) {
    outputFailure_ = OutputFailure::creating;
    return false;
  }
  // Set only after creation succeeds; a path that could not be created is not unlinked here.
  partialURL_ = path;
  if (!writeFile(path, error)) {
    ::unlink(partialURL_.c_str());
    partialURL_.clear();
    return false;
  }
  // From here the destructor must leave the file alone, as it now belongs to the caller.
  partialURL_.clear();
  resultURL_ = path;
  return true;
}

bool AudioStreamWriter::writeFile(const std::filesystem::path& path, QORError* error)
{
  std::unique_ptr<QORFileWriter> file = QORFileWriter::open(path, error);
  if (!file) {
    outputFailure_ = OutputFailure::creating;
    return false;
  }
  const AudioContainerWriter::SourceReader source = [this](uint64_t offset, void* buffer, uint64_t count,
                                                                 QORError* readError) {
    return input_->readSource(offset, buffer, count, readError);
  };
  const AudioContainerWriter::ProgressReporter progress = [this](float fraction) {
    if (operation_ != nullptr)
      operation_->setProgress(fraction);
  };
  // A failure that is not on the output, such as a failed source read, leaves outputFailure_ at
  // none.
  if (!container_->write(*file, source, progress, error)) {
    if (container_->failedOnOutput())
      outputFailure_ = OutputFailure::writing;
    return false;
  }
  // Applied only after all the content is written, and while the file is still open.
  if (permissions_ && !file->setPermissions(*permissions_, error)) {
    outputFailure_ = OutputFailure::writing;
    return false;
  }
  // On the disk before anyone renames it into place, so that a crash leaves
  // either no file or a complete one.
  if (!file->synchronize(error) || !file->close(error)) {
    outputFailure_ = OutputFailure::writing;
    return false;
  }
  return true;
}

// The settings, resultURL_ and outputFailure_ are kept, so the caller can still read the outcome.
void AudioStreamWriter::uninitialize()
{
  container_.reset();
  input_ = nullptr;
}

}  // namespace auscult
