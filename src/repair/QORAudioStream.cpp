/*
 * Turns a text of "identifier=kind" lines into a chain of processors and drives that chain through
 * the states created, initialized and started. Each processor is initialized with the one listed
 * before it as its input, so the order of the lines is the order of the data. Only the last
 * processor is asked to render, and it pulls what it needs from its input, as the writer does by
 * calling the reader's read(). A failed initialize() or start() undoes its own work and leaves the
 * stream in the created state.
 */
#include "repair/QORAudioStream.h"

#include "repair/AudioStreamReader.h"
#include "repair/AudioStreamWriter.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>

namespace auscult {
namespace {

std::string_view trimmed(std::string_view text)
{
  // The carriage return counts as blank so that lines ending in CR LF parse like those ending in
  // LF.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::unique_ptr<QORAudioProcessor> makeProcessor(std::string_view kind, std::string identifier)
{
  if (kind == "fileReader")
    return std::make_unique<AudioStreamReader>(std::move(identifier));
  if (kind == "fileWriter")
    return std::make_unique<AudioStreamWriter>(std::move(identifier));
  return nullptr;
}

QORError descriptionError(size_t line, std::string_view text)
{
  return QORError(QORLocalizedFormat("QORAudioStream_error_badDescription", line, std::string(text)));
}

}  // namespace

std::unique_ptr<QORAudioStream> QORAudioStream::withDescription(std::string_view description, QORError* error)
{
  std::unique_ptr<QORAudioStream> stream(new QORAudioStream());
  size_t lineNumber = 0;
  while (!description.empty()) {
    // Without a newline, find() gives npos and the clamp makes the rest the last line. For
    // "a=fileReader\nb=fileWriter", the first pass has end 12 and drops 13 characters; the second
    // has end 12 and drops the 12 left, which ends the loop.
    const size_t end = std::min(description.find('\n'), description.size());
    const std::string_view line = trimmed(description.substr(0, end));
    description.remove_prefix(std::min(end + 1, description.size()));
    ++lineNumber;
    if (line.empty() || line.front() == '#')
      continue;
    const size_t equals = line.find('=');
    const std::string_view identifier = trimmed(line.substr(0, std::min(equals, line.size())));
    // A line without '=' gets an empty kind, which makeProcessor() answers with null, so it is
    // rejected below.
    const std::string_view kind = equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
    std::unique_ptr<QORAudioProcessor> processor = makeProcessor(kind, std::string(identifier));
    if (identifier.empty() || processor == nullptr || stream->processorWithIdentifier(identifier) != nullptr) {
      report(error, descriptionError(lineNumber, line));
      return nullptr;
    }
    stream->processors_.push_back(std::move(processor));
  }
  if (stream->processors_.empty()) {
    report(error, QORError(QORLocalizedString("QORAudioStream_error_emptyDescription")));
    return nullptr;
  }
  return stream;
}

QORAudioStream::~QORAudioStream()
{
  // stop() puts the state back to initialized, so a started stream passes through both steps.
  if (state_ == State::started)
    stop();
  if (state_ == State::initialized)
    uninitialize();
}

QORAudioProcessor* QORAudioStream::processorWithIdentifier(std::string_view identifier) const
{
  for (const std::unique_ptr<QORAudioProcessor>& processor : processors_) {
    if (processor->identifier() == identifier)
      return processor.get();
  }
  return nullptr;
}

bool QORAudioStream::initialize(QORError* error)
{
  if (state_ != State::created) {
    report(error, QORError(QORLocalizedString("QORAudioStream_error_state")));
    return false;
  }
  for (size_t i = 0; i < processors_.size(); ++i) {
    QORAudioProcessor* input = i == 0 ? nullptr : processors_[i - 1].get();
    // When processor i fails, only those before it are uninitialized; it must release whatever it
    // took itself.
    if (!processors_[i]->initialize(input, error)) {
      // The caller does not uninitialize a stream that failed to initialize.
      uninitializeFirst(i);
      return false;
    }
  }
  state_ = State::initialized;
  return true;
}

bool QORAudioStream::start(QORError* error)
{
  if (state_ != State::initialized) {
    report(error, QORError(QORLocalizedString("QORAudioStream_error_state")));
    return false;
  }
  if (!processors_.back()->render(error)) {
    // Nor does it stop or uninitialize one that failed to start.
    uninitializeFirst(processors_.size());
    state_ = State::created;
    return false;
  }
  state_ = State::started;
  return true;
}

void QORAudioStream::stop()
{
  if (state_ != State::started)
    return;
  for (const std::unique_ptr<QORAudioProcessor>& processor : processors_)
    processor->stop();
  state_ = State::initialized;
}

void QORAudioStream::uninitialize()
{
  if (state_ != State::initialized)
    return;
  uninitializeFirst(processors_.size());
  state_ = State::created;
}

void QORAudioStream::uninitializeFirst(size_t count)
{
  // Last to first, so the writer drops its pointer to the reader before the reader releases its
  // copy.
  for (size_t i = count; i > 0; --i)
    processors_[i - 1]->uninitialize();
}

}  // namespace auscult
