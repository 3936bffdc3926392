#pragma once

#include "platform/QORError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace auscult {

// Writes a file at one write position. Destroying the writer closes the file.
class QORFileWriter {
public:
  // Opens an existing file for writing; nullptr and ERROR on failure.
  static std::unique_ptr<QORFileWriter> open(const std::filesystem::path& path, QORError* error = nullptr);

  ~QORFileWriter();
  QORFileWriter(const QORFileWriter&) = delete;
  QORFileWriter& operator=(const QORFileWriter&) = delete;

  bool writeBuffer(const void* buffer, uint64_t length, QORError* error = nullptr);
  bool writeData(const std::vector<uint8_t>& data, QORError* error = nullptr);
  bool setPosition(uint64_t position, QORError* error = nullptr);
  // Hands what was written to the operating system.
  bool flush(QORError* error = nullptr);
  // Sets the file's read, write and execute bits.
  bool setPermissions(std::filesystem::perms permissions, QORError* error = nullptr);
  // Waits until what was written is on the disk.
  bool synchronize(QORError* error = nullptr);
  // Closes the file, reporting a failure the system kept until now.
  bool close(QORError* error = nullptr);

private:
  QORFileWriter() = default;

  std::filesystem::path path_;
  int descriptor_ = -1;
  uint64_t position_ = 0;
};

}  // namespace auscult
