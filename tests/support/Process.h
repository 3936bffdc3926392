#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace auscult::test {

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
  struct rusage usage {};  // the child's CPU time and peak memory, from wait4
};

// When AUSCULT_KEEP_INPUTS names a folder, every regular file of at most 64 MB
// that a run names is copied there under a name taken from its content, so
// that scripts/json-snapshot.sh can diagnose the files the tests build.
inline void keepInputs(const std::vector<std::string>& args)
{
  const char* folder = std::getenv("AUSCULT_KEEP_INPUTS");
  if (folder == nullptr || *folder == '\0')
    return;
  for (const std::string& arg : args) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(arg, error) || std::filesystem::file_size(arg, error) > (64u << 20))
      continue;
    std::ifstream in(arg, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
    for (const char byte : bytes)
      hash = (hash ^ static_cast<uint8_t>(byte)) * 0x100000001b3;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    std::ofstream(std::filesystem::path(folder) / (name + std::filesystem::path(arg).extension().string()),
                  std::ios::binary)
        << bytes;
  }
}

// In a forked child: runs PROGRAM with ARGS in its place, or exits with 127.
[[noreturn]] inline void execProgram(const std::string& program, const std::vector<std::string>& args)
{
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Runs PROGRAM with ARGS and collects what it prints. BEFORE_EXEC runs in the
// child, for example to set a resource limit.
inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::function<void()>& beforeExec = {})
{
  keepInputs(args);
  char errName[] = "/tmp/auscult-stderr-XXXXXX";
  const int errFile = ::mkstemp(errName);
  int pipeEnds[2];
  if (errFile < 0 || ::pipe(pipeEnds) != 0)
    return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::dup2(errFile, STDERR_FILENO);
    ::close(pipeEnds[0]);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    if (beforeExec)
      beforeExec();
    execProgram(program, args);
  }
  ::close(pipeEnds[1]);
  ProcessResult result;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
    result.out.append(buffer, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::wait4(child, &status, 0, &result.usage);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream err(errName);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  ::close(errFile);
  ::unlink(errName);
  return result;
}

// A child started without waiting for it, for a test that signals it while
// it runs. Its standard output and error go to files, so that it never waits
// on a pipe nobody reads.
class StartedProcess {
public:
  StartedProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::function<void()>& beforeExec = {})
  {
    keepInputs(args);
    const int out = ::mkstemp(outName_);
    const int err = ::mkstemp(errName_);
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      const int nothing = ::open("/dev/null", O_RDONLY);
      ::dup2(nothing, STDIN_FILENO);
      if (beforeExec)
        beforeExec();
      execProgram(program, args);
    }
    ::close(out);
    ::close(err);
  }
  ~StartedProcess()
  {
    if (running_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::unlink(outName_);
    ::unlink(errName_);
  }
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  // Waits until the child stops itself (SIGSTOP) or ends: true when it stopped.
  bool waitUntilStopped()
  {
    int status = 0;
    if (!running_ || ::waitpid(child_, &status, WUNTRACED) != child_)
      return false;
    if (WIFSTOPPED(status))
      return true;
    finish(status);
    return false;
  }
  // Whether the child has ended, without waiting for it.
  bool ended()
  {
    int status = 0;
    if (running_ && ::waitpid(child_, &status, WNOHANG) == child_)
      finish(status);
    return !running_;
  }
  // Sends SIGNAL to the child alone.
  void signal(int number) const
  {
    if (running_)
      ::kill(child_, number);
  }
  // Waits for the child to end: its status and what it printed.
  ProcessResult wait()
  {
    int status = 0;
    if (running_ && ::waitpid(child_, &status, 0) == child_)
      finish(status);
    std::ifstream out(outName_);
    result_.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    std::ifstream err(errName_);
    result_.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result_;
  }

private:
  void finish(int status)
  {
    running_ = false;
    result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  char outName_[32] = "/tmp/auscult-stdout-XXXXXX";
  char errName_[32] = "/tmp/auscult-stderr-XXXXXX";
  pid_t child_ = -1;
  bool running_ = true;
  ProcessResult result_;
};

}  // namespace auscult::test
