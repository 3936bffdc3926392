// Preloaded into auscult-cli by the repair-failure tests (LD_PRELOAD), this
// library makes the operating system refuse one step of writing a repaired
// copy, the way a full disk, a failing device or a vanished folder would.
//
//   AUSCULT_FAIL_STEP   create | write | flush | close | rename
//   AUSCULT_FAIL_AT     which matching call fails, 1-based (default 1)
//   AUSCULT_FAIL_ERRNO  the error number it fails with (default: per step)
//   AUSCULT_FAIL_ONWARD set: every matching call from that one on fails too,
//                       as on a disk that stays full
//   AUSCULT_STOP_BEFORE create | write | flush | rename: the process stops
//   AUSCULT_STOP_AFTER  itself (SIGSTOP) just before, or just after, that
//   AUSCULT_STOP_AT     step's Nth call (default 1), for a test to kill it
//                       at that very point of the repair
//   AUSCULT_READ_ONLY   a path that must never be opened for writing; an
//                       attempt aborts the process, which the test sees
//   AUSCULT_UNREADABLE  a path whose every opening fails with EACCES, as a
//                       file without read permission does for anyone but
//                       root (and the tests run as root)
//
// Only the repair's own files count: paths under AUSCULT_FAIL_FOLDER (the
// destination's folder) and the descriptors opened on them for writing.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kMaximumDescriptor = 4096;
std::atomic<bool> writable[kMaximumDescriptor];
std::atomic<int> matchingCalls{0};
std::atomic<int> stopCalls{0};

template <typename Function>
Function real(const char* name)
{
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool stepIs(const char* step)
{
  const char* chosen = std::getenv("AUSCULT_FAIL_STEP");
  return chosen != nullptr && std::strcmp(chosen, step) == 0;
}

bool inFolder(const char* path)
{
  const char* folder = std::getenv("AUSCULT_FAIL_FOLDER");
  return folder != nullptr && path != nullptr && std::string_view(path).starts_with(folder);
}

bool isTracked(int descriptor)
{
  return descriptor >= 0 && descriptor < kMaximumDescriptor && writable[descriptor];
}

// True when this call of STEP is the one chosen to fail; sets errno.
bool failsNow(const char* step, int defaultError)
{
  if (!stepIs(step))
    return false;
  const char* at = std::getenv("AUSCULT_FAIL_AT");
  const int chosen = at != nullptr ? std::atoi(at) : 1;
  const int call = ++matchingCalls;
  if (call != chosen && !(call > chosen && std::getenv("AUSCULT_FAIL_ONWARD") != nullptr))
    return false;
  const char* number = std::getenv("AUSCULT_FAIL_ERRNO");
  errno = number != nullptr ? std::atoi(number) : defaultError;
  return true;
}

// Stops the process (SIGSTOP) when WHEN ("AUSCULT_STOP_BEFORE" or
// "AUSCULT_STOP_AFTER") names STEP and this is its chosen call, so that a
// test can kill it at that very point of the repair.
void stopIfChosen(const char* when, const char* step)
{
  const char* chosen = std::getenv(when);
  if (chosen == nullptr || std::strcmp(chosen, step) != 0)
    return;
  const char* at = std::getenv("AUSCULT_STOP_AT");
  if (++stopCalls == (at != nullptr ? std::atoi(at) : 1))
    ::raise(SIGSTOP);
}

void guardReadOnly(const char* path, int flags)
{
  const char* guarded = std::getenv("AUSCULT_READ_ONLY");
  if (guarded != nullptr && path != nullptr && std::strcmp(path, guarded) == 0 &&
      (flags & (O_WRONLY | O_RDWR | O_TRUNC | O_APPEND)) != 0)
    std::abort();
}

using OpenFunction = int (*)(const char*, int, ...);

bool isUnreadable(const char* path)
{
  const char* unreadable = std::getenv("AUSCULT_UNREADABLE");
  return unreadable != nullptr && path != nullptr && std::strcmp(path, unreadable) == 0;
}

int openWith(const char* name, const char* path, int flags, mode_t mode)
{
  guardReadOnly(path, flags);
  if (isUnreadable(path)) {
    errno = EACCES;
    return -1;
  }
  const bool forWriting = (flags & (O_WRONLY | O_RDWR)) != 0 && inFolder(path);
  const bool creating = forWriting && (flags & O_CREAT) != 0;
  if (creating && failsNow("create", ENOSPC))
    return -1;
  if (creating)
    stopIfChosen("AUSCULT_STOP_BEFORE", "create");
  const int descriptor = real<OpenFunction>(name)(path, flags, mode);
  if (creating)
    stopIfChosen("AUSCULT_STOP_AFTER", "create");
  if (forWriting && descriptor >= 0 && descriptor < kMaximumDescriptor)
    writable[descriptor] = true;
  return descriptor;
}

mode_t modeArgument(int flags, va_list arguments)
{
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Runs CALL, the system's own function for STEP on a tracked descriptor,
// between the points a test may stop the process at.
template <typename Call>
auto around(bool tracked, const char* step, Call call)
{
  if (tracked)
    stopIfChosen("AUSCULT_STOP_BEFORE", step);
  const auto result = call();
  if (tracked)
    stopIfChosen("AUSCULT_STOP_AFTER", step);
  return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return openWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return openWith("open64", path, flags, mode);
}

ssize_t pwrite(int descriptor, const void* buffer, size_t count, off_t offset)
{
  const bool tracked = isTracked(descriptor);
  if (tracked && failsNow("write", ENOSPC))
    return -1;
  return around(tracked, "write", [&] {
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(descriptor, buffer, count, offset);
  });
}

ssize_t pwrite64(int descriptor, const void* buffer, size_t count, off_t offset)
{
  return pwrite(descriptor, buffer, count, offset);
}

ssize_t write(int descriptor, const void* buffer, size_t count)
{
  const bool tracked = isTracked(descriptor);
  if (tracked && failsNow("write", ENOSPC))
    return -1;
  return around(tracked, "write",
                [&] { return real<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, buffer, count); });
}

int fsync(int descriptor)
{
  const bool tracked = isTracked(descriptor);
  if (tracked && failsNow("flush", EIO))
    return -1;
  return around(tracked, "flush", [&] { return real<int (*)(int)>("fsync")(descriptor); });
}

int fdatasync(int descriptor)
{
  const bool tracked = isTracked(descriptor);
  if (tracked && failsNow("flush", EIO))
    return -1;
  return around(tracked, "flush", [&] { return real<int (*)(int)>("fdatasync")(descriptor); });
}

// The descriptor is released either way, as Linux does when close fails.
int close(int descriptor)
{
  const bool tracked = isTracked(descriptor);
  if (tracked)
    writable[descriptor] = false;
  const int result = real<int (*)(int)>("close")(descriptor);
  if (tracked && failsNow("close", EIO))
    return -1;
  return result;
}

int rename(const char* from, const char* to)
{
  const bool tracked = inFolder(from);
  if (tracked && failsNow("rename", EIO))
    return -1;
  return around(tracked, "rename", [&] { return real<int (*)(const char*, const char*)>("rename")(from, to); });
}

}  // extern "C"
