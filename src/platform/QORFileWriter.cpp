/*
 * Writes to an existing file through a POSIX descriptor and a write position that the object keeps
 * itself. Callers get a writer from open, seek with setPosition and write with writeBuffer, which
 * moves the position on. A system call that fails makes its method return false and report errno
 * with the path.
 */
#include "platform/QORFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace auscult {

std::unique_ptr<QORFileWriter> QORFileWriter::open(const std::filesystem::path& path, QORError* error)
{
  // Without O_CREAT or O_TRUNC, a missing file fails to open and an existing one keeps its bytes
  // until they are overwritten.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) {
    report(error, QORError::fromErrno(path, "QORError_open", errno));
    return nullptr;
  }
  std::unique_ptr<QORFileWriter> writer(new QORFileWriter());
  writer->path_ = path;
  writer->descriptor_ = descriptor;
  return writer;
}

QORFileWriter::~QORFileWriter()
{
  if (descriptor_ >= 0)
    ::close(descriptor_);
}

bool QORFileWriter::writeBuffer(const void* buffer, uint64_t length, QORError* error)
{
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint64_t written = 0;
  // pwrite may take fewer bytes than asked: if it takes 4 of 10, the next call writes 6 at
  // position_ + 4.
  while (written < length) {
    const ssize_t result = ::pwrite(descriptor_, bytes + written, length - written,
                                    static_cast<off_t>(position_ + written));
    if (result < 0) {
      if (errno == EINTR)
        continue;
      report(error, QORError::fromErrno(path_, "QORError_write", errno));
      return false;
    }
    written += static_cast<uint64_t>(result);
  }
  // Reached only once the whole buffer is written, so after a failure the position still marks the
  // buffer's start, though some bytes may already be in the file.
  position_ += length;
  return true;
}

bool QORFileWriter::writeData(const std::vector<uint8_t>& data, QORError* error)
{
  return writeBuffer(data.data(), data.size(), error);
}

bool QORFileWriter::setPosition(uint64_t position, QORError*)
{
  position_ = position;
  return true;
}

bool QORFileWriter::flush(QORError*)
{
  // Writes go straight to the system; nothing is held back here.
  return true;
}

bool QORFileWriter::setPermissions(std::filesystem::perms permissions, QORError* error)
{
  if (::fchmod(descriptor_, static_cast<mode_t>(permissions & std::filesystem::perms::all)) != 0) {
    report(error, QORError::fromErrno(path_, "QORError_write", errno));
    return false;
  }
  return true;
}

bool QORFileWriter::synchronize(QORError* error)
{
  if (::fsync(descriptor_) != 0) {
    report(error, QORError::fromErrno(path_, "QORError_write", errno));
    return false;
  }
  return true;
}

bool QORFileWriter::close(QORError* error)
{
  if (descriptor_ < 0)
    return true;
  const int result = ::close(descriptor_);
  // Cleared before the result is checked, so neither a second call nor the destructor closes the
  // same descriptor number again.
  descriptor_ = -1;
  if (result != 0) {
    report(error, QORError::fromErrno(path_, "QORError_write", errno));
    return false;
  }
  return true;
}

}  // namespace auscult
