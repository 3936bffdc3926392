/*
 * Builds errors whose text is localized at once from an action key, the path and a reason.
 */
#include "platform/QORError.h"

#include "platform/QORLocalizedString.h"

#include <cstring>

namespace auscult {

QORError::QORError(std::string localizedDescription, int osError)
    : description_(std::move(localizedDescription)), osError_(osError)
{
}

QORError QORError::fromErrno(const std::filesystem::path& path, const char* action, int errnoValue)
{
  // The errno value goes in twice: as strerror()'s text and as the number osError() returns.
  return QORError(QORLocalizedFormat(action, path.string(), std::strerror(errnoValue)), errnoValue);
}

QORError QORError::withReason(const std::filesystem::path& path, const char* action,
                              const std::string& reason)
{
  // Leaves osError() at 0.
  return QORError(QORLocalizedFormat(action, path.string(), reason));
}

}  // namespace auscult
