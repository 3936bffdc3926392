#include "platform/PathList.h"

namespace auscult {
namespace {

// Longer than any path a system takes, so the first block ends at least one.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

bool PathList::fill()
{
  if (ended_)
    return false;
  block_.erase(0, position_);
  position_ = 0;
  const size_t kept = block_.size();
  block_.resize(kept + kBlockSize);
  const size_t read = std::fread(block_.data() + kept, 1, kBlockSize, stream_);
  block_.resize(kept + read);
  if (read < kBlockSize) {
    ended_ = true;
    failed_ = std::ferror(stream_) != 0;
  }
  if (!separator_)
    separator_ = block_.find('\0') != std::string::npos ? '\0' : '\n';
  return read > 0;
}

std::optional<std::filesystem::path> PathList::next()
{
  for (;;) {
    const size_t end = separator_ ? block_.find(*separator_, position_) : std::string::npos;
    if (end == std::string::npos) {
      if (fill())
        continue;
      if (position_ == block_.size())
        return std::nullopt;
      // The last entry needs no separator after it.
      std::filesystem::path last(block_.substr(position_));
      position_ = block_.size();
      return last;
    }
    const size_t start = position_;
    position_ = end + 1;
    if (end > start)
      return std::filesystem::path(block_.substr(start, end - start));
  }
}

}  // namespace auscult
