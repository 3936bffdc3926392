/*
 * Reads bytes from an open file, from memory, or from a CopyPlan laid over another reader, all
 * behind one position. The typed getters and getData() go through readExactly(), which delivers
 * the full count or fails; getBuffer() may deliver less. Both end in readAt(), which takes an
 * explicit position, except where readExactly() can answer from memory or from the block read
 * ahead. position_ moves only after a read succeeds, so a failed one can be repeated from the same
 * place.
 */
#include "platform/QORFileReader.h"

#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace auscult {
namespace {

// Headers are read a few bytes at a time; one block read ahead serves them.
constexpr uint64_t kCacheSize = 65536;

QORError pastEnd(const std::filesystem::path& path)
{
  return QORError::withReason(path, "QORError_read", QORLocalizedString("QORError_pastEnd"));
}

}  // namespace

std::unique_ptr<QORFileReader> QORFileReader::open(const std::filesystem::path& path, QORError* error)
{
  // Non-blocking, so a named pipe put where a file was is refused below
  // rather than waiting for a writer; reads of a regular file are unaffected.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    report(error, QORError::fromErrno(path, "QORError_open", errno));
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // errno is used before close(), which could overwrite it.
    report(error, QORError::fromErrno(path, "QORError_open", errno));
    ::close(descriptor);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    report(error, QORError::fromErrno(path, "QORError_open", S_ISDIR(status.st_mode) ? EISDIR : EINVAL));
    ::close(descriptor);
    return nullptr;
  }
  std::unique_ptr<QORFileReader> reader(new QORFileReader());
  reader->path_ = path;
  reader->descriptor_ = descriptor;
  // The length is fixed here: later growth is not seen, and a file that shrinks shows up as a
  // short read.
  reader->length_ = static_cast<uint64_t>(status.st_size);
  return reader;
}

std::unique_ptr<QORFileReader> QORFileReader::fromBytes(std::vector<uint8_t> bytes, std::filesystem::path name)
{
  std::unique_ptr<QORFileReader> reader(new QORFileReader());
  reader->path_ = std::move(name);
  // Taken before the move empties the vector. For no bytes it is 0, and reading one byte or more
  // then fails as past the end.
  reader->length_ = bytes.size();
  reader->memory_ = std::move(bytes);
  return reader;
}

// Keeps a pointer to the base reader, which must outlive this one. Only its readAt() is used, so
// its position and cache stay as they were.
std::unique_ptr<QORFileReader> QORFileReader::overPlan(QORFileReader& base, CopyPlan plan)
{
  std::unique_ptr<QORFileReader> reader(new QORFileReader());
  reader->path_ = base.path_;
  reader->length_ = plan.length();
  reader->base_ = &base;
  reader->plan_ = std::make_unique<CopyPlan>(std::move(plan));
  return reader;
}

QORFileReader::~QORFileReader()
{
  if (descriptor_ >= 0)
    ::close(descriptor_);
}

// Any position is accepted, even past the end; the next read of a byte or more reports it.
bool QORFileReader::setPosition(uint64_t position, QORError*)
{
  position_ = position;
  return true;
}

bool QORFileReader::getPosition(uint64_t& position, QORError*) const
{
  position = position_;
  return true;
}

// Turning the cache off frees the block and tells the system to expect reading in sequence. That
// is only a hint, so its result is ignored. Turning it on again lets the next small read fill a
// new block.
void QORFileReader::setCached(bool cached)
{
  cached_ = cached;
  if (!cached) {
    cache_.reset();
    cacheCapacity_ = 0;
    cacheLength_ = 0;
    if (descriptor_ >= 0)
      ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

bool QORFileReader::getCharValue(uint8_t& value, QORError* error)
{
  return readExactly(&value, 1, error);
}

bool QORFileReader::getShortValue(uint16_t& value, QORError* error)
{
  uint8_t bytes[2];
  if (!readExactly(bytes, 2, error))
    return false;
  // Low byte first: 34 12 gives 0x1234. The wider getters do the same by looping from the last
  // byte down.
  value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool QORFileReader::getIntValue(uint32_t& value, QORError* error)
{
  uint8_t bytes[4];
  if (!readExactly(bytes, 4, error))
    return false;
  value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | bytes[i];
  return true;
}

bool QORFileReader::getLongLongValue(uint64_t& value, QORError* error)
{
  uint8_t bytes[8];
  if (!readExactly(bytes, 8, error))
    return false;
  value = 0;
  for (int i = 7; i >= 0; --i)
    value = value << 8 | bytes[i];
  return true;
}

// The bytes go into a local vector first, so the caller's data are untouched on failure.
bool QORFileReader::getData(std::vector<uint8_t>& data, uint64_t length, QORError* error)
{
  // Checked before allocating, so a hostile length cannot ask for more memory
  // than the file has bytes.
  if (position_ > length_ || length > length_ - position_) {
    report(error, pastEnd(path_));
    return false;
  }
  std::vector<uint8_t> bytes(length);
  if (!readExactly(bytes.data(), length, error))
    return false;
  data = std::move(bytes);
  return true;
}

// LENGTH is the room on entry and the bytes delivered on return: at position 90 of 100, a request
// for 25 gives 10. Starting at or past the end is an error with length 0, but asking for nothing
// succeeds anywhere.
bool QORFileReader::getBuffer(void* buffer, uint64_t& length, QORError* error)
{
  if (length == 0)
    return true;
  if (position_ >= length_) {
    length = 0;
    report(error, pastEnd(path_));
    return false;
  }
  const uint64_t count = std::min(length, length_ - position_);
  uint64_t got = 0;
  if (!readAt(position_, buffer, count, got, error)) {
    length = 0;
    return false;
  }
  position_ += got;
  length = got;
  return true;
}

bool QORFileReader::readExactly(void* destination, uint64_t count, QORError* error)
{
  // Testing the position first keeps the subtraction from wrapping, and not adding position and
  // count avoids an overflow with a huge count.
  if (position_ > length_ || count > length_ - position_) {
    report(error, pastEnd(path_));
    return false;
  }
  if (count == 0)
    return true;
  if (!memory_.empty()) {
    std::memcpy(destination, memory_.data() + position_, count);
    position_ += count;
    return true;
  }
  if (cached_ && count <= kCacheSize) {
    // The whole range must lie in the block. With 65536 bytes cached from 0, reading 4 at 65534
    // would end at 65538, so the block is refilled starting at 65534.
    const bool inCache = position_ >= cacheStart_ && position_ - cacheStart_ + count <= cacheLength_;
    if (!inCache && !fillCache(position_, error))
      return false;
    // A refilled block can still be short if the source holds less than length_ says.
    if (position_ - cacheStart_ + count > cacheLength_) {
      report(error, pastEnd(path_));
      return false;
    }
    std::memcpy(destination, cache_.get() + (position_ - cacheStart_), count);
    position_ += count;
    return true;
  }
  uint64_t got = 0;
  if (!readAt(position_, destination, count, got, error))
    return false;
  if (got != count) {
    // The file shrank since it was opened.
    report(error, pastEnd(path_));
    return false;
  }
  position_ += count;
  return true;
}

bool QORFileReader::fillCache(uint64_t position, QORError* error)
{
  // No larger than the file, and left uninitialised: a short file is read
  // whole without clearing a block it does not fill.
  if (!cache_) {
    // Still enough for the read at hand, as readExactly() has checked its count against both
    // kCacheSize and the bytes left.
    cacheCapacity_ = std::min(kCacheSize, length_);
    cache_ = std::make_unique_for_overwrite<uint8_t[]>(cacheCapacity_);
  }
  uint64_t got = 0;
  if (!readAt(position, cache_.get(), std::min(cacheCapacity_, length_ - position), got, error)) {
    // A failed read may have overwritten part of the block, so what it held no longer counts.
    cacheLength_ = 0;
    return false;
  }
  cacheStart_ = position;
  cacheLength_ = got;
  return true;
}

// Reaching the end is no failure here: it returns true with GOT below COUNT, and the caller
// decides what that means.
bool QORFileReader::readAt(uint64_t position, void* destination, uint64_t count, uint64_t& got, QORError* error)
{
  got = 0;
  auto* bytes = static_cast<uint8_t*>(destination);
  // Tested first, since a reader over a plan has no descriptor and would otherwise be taken for
  // one over memory.
  if (plan_)
    return readPlanAt(position, bytes, count, got, error);
  if (!memory_.empty() || descriptor_ < 0) {
    got = position < memory_.size() ? std::min<uint64_t>(count, memory_.size() - position) : 0;
    if (got > 0)
      std::memcpy(bytes, memory_.data() + position, got);
    return true;
  }
  while (got < count) {
    // pread() may return fewer bytes than asked, hence the loop; a signal only repeats the call,
    // and 0 means the file has ended.
    const ssize_t result = ::pread(descriptor_, bytes + got, count - got, static_cast<off_t>(position + got));
    if (result < 0) {
      if (errno == EINTR)
        continue;
      report(error, QORError::fromErrno(path_, "QORError_read", errno));
      return false;
    }
    if (result == 0)
      break;
    got += static_cast<uint64_t>(result);
  }
  return true;
}

bool QORFileReader::readPlanAt(uint64_t position, uint8_t* destination, uint64_t count, uint64_t& got,
                               QORError* error)
{
  const std::vector<CopyPlan::Piece>& pieces = plan_->pieces();
  for (size_t index = plan_->pieceAt(position); index < pieces.size() && got < count; ++index) {
    const CopyPlan::Piece& piece = pieces[index];
    // With pieces of 100 and 50 bytes, reading 30 at 90 takes 10 from the first (within = 90),
    // then 20 from the second (within = 90 + 10 - 100 = 0).
    const uint64_t within = position + got - plan_->starts()[index];
    const uint64_t length = std::min(piece.length - within, count - got);
    switch (piece.kind) {
    case CopyPlan::Piece::Kind::source: {
      uint64_t read = 0;
      // The base may itself be laid over a plan; the call then works its way down to the file or
      // memory below.
      if (!base_->readAt(piece.offset + within, destination + got, length, read, error))
        return false;
      got += read;
      if (read != length)
        return true;  // the source is shorter than the plan says
      break;
    }
    case CopyPlan::Piece::Kind::bytes:
      std::memcpy(destination + got, piece.bytes.data() + within, length);
      got += length;
      break;
    case CopyPlan::Piece::Kind::zeros:
      std::memset(destination + got, 0, length);
      got += length;
      break;
    }
  }
  return true;
}

}  // namespace auscult
