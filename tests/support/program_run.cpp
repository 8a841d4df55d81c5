#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

extern char** environ;

namespace syllabix::testing {

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input) {
  const std::string in = writeTempFile("stdin", input);
  const std::string out = writeTempFile("stdout", "");
  const std::string err = writeTempFile("stderr", "");
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t child = 0;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << program;
  if (spawned != 0) return {-1, "", ""};
  int wait = 0;
  waitpid(child, &wait, 0);
  EXPECT_TRUE(WIFEXITED(wait)) << "the program did not exit normally";
  return {WIFEXITED(wait) ? WEXITSTATUS(wait) : -1, readFile(out), readFile(err)};
}

}  // namespace syllabix::testing
