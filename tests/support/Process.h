#pragma once

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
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

// Runs PROGRAM with ARGS and collects what it prints. BEFORE_EXEC runs in the
// child, for example to set a resource limit.
inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::function<void()>& beforeExec = {})
{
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
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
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

}  // namespace auscult::test
