#pragma once

#include <filesystem>
#include <string>

namespace auscult {

// An error of a framework call: which file, what failed and, when the
// operating system said so, why.
class QORError {
public:
  QORError() = default;
  QORError(std::string localizedDescription, int osError = 0);

  // An error for a failed system call on PATH. ACTION is the localization key
  // of what was being done ("QORError_open", "QORError_read", ...); ERRNO_VALUE
  // the system's reason.
  static QORError fromErrno(const std::filesystem::path& path, const char* action, int errnoValue);
  // An error without a system reason, for example a read past the end.
  static QORError withReason(const std::filesystem::path& path, const char* action,
                             const std::string& reason);

  const std::string& localizedDescription() const { return description_; }
  int osError() const { return osError_; }

private:
  std::string description_;
  int osError_ = 0;
};

// Stores ERROR in *OUT when the caller asked for errors.
inline void report(QORError* out, QORError error)
{
  if (out != nullptr)
    *out = std::move(error);
}

}  // namespace auscult
