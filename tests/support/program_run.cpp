/*
 * Runs a program in a forked child whose standard streams are redirected to files, and polls for
 * its end until a deadline. Because output goes to files, the parent has nothing to drain while it
 * waits. Paths and argv are built before the fork, and the parent reads the output back after the
 * wait loop ends.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/engine_fixture.h"

extern char** environ;

namespace syllabix::testing {

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input) {
  return runProgram(program, arguments, input, RunLimits{});
}

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const RunLimits& limits) {
  const std::string in = limits.inputPath.empty() ? writeTempFile("stdin", input) : limits.inputPath;
  const std::string out = writeTempFile("stdout", "");
  const std::string err = writeTempFile("stderr", "");
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers borrow from words, which must stay unchanged until execve.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Between fork and exec the child makes only system calls.
  const pid_t child = fork();
  EXPECT_GE(child, 0) << program;
  if (child < 0) return {-1, "", "", false};
  if (child == 0) {
    // Set in the child, so the test process keeps its own limit; it survives exec.
    if (limits.addressSpace != 0) {
      const auto bytes = static_cast<rlim_t>(limits.addressSpace);
      const rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    int inFile = open(in.c_str(), O_RDONLY);
    if (limits.inputThroughPipe && inFile >= 0) {
      // A writer process copies the file into the pipe, as `cat file |` does.
      int ends[2];
      if (pipe(ends) != 0) _exit(127);
      const pid_t writer = fork();
      if (writer < 0) _exit(127);
      if (writer == 0) {
        // Without a reader left, a write then fails instead of blocking on a full pipe.
        close(ends[0]);
        char block[4096];
        ssize_t got;
        while ((got = read(inFile, block, sizeof block)) > 0) {
          if (write(ends[1], block, static_cast<std::size_t>(got)) != got) _exit(1);
        }
        _exit(0);
      }
      // While this copy of the write end stayed open, the program would never see end of file.
      close(ends[1]);
      close(inFile);
      inFile = ends[0];
    }
    const int outFile = open(out.c_str(), O_WRONLY | O_TRUNC);
    const int errFile = open(err.c_str(), O_WRONLY | O_TRUNC);
    if (inFile < 0 || outFile < 0 || errFile < 0 || dup2(inFile, 0) < 0 || dup2(outFile, 1) < 0 ||
        dup2(errFile, 2) < 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), environ);
    // Reached only when execve fails; 127 also marks failed set-up above.
    _exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
  int wait = 0;
  bool timedOut = false;
  while (waitpid(child, &wait, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Blocks until the killed child is reaped, leaving a signal status in wait, so the outcome's
      // status is -1.
      waitpid(child, &wait, 0);
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(timedOut) << program << " was still running after " << limits.seconds << " s";
  EXPECT_TRUE(timedOut || WIFEXITED(wait)) << "the program did not exit normally";
  return {WIFEXITED(wait) ? WEXITSTATUS(wait) : -1, readFile(out), readFile(err), timedOut};
}

}  // namespace syllabix::testing
