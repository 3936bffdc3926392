#pragma once

#include <filesystem>
#include <sys/stat.h>

namespace auscult::test {

// The read, write and execute bits of PATH, as stat gives them; -1 when it cannot be read.
inline int modeOf(const std::filesystem::path& path)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return -1;
  return static_cast<int>(status.st_mode & 0777);
}

// Sets the process's umask for as long as it lives: with 0, no mode the
// program asks for is narrowed by the umask, so what the test sees is what it asked.
class ScopedUmask {
public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
  mode_t previous_;
};

}  // namespace auscult::test
