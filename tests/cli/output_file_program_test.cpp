// -o as users meet it: onto every kind of name (a regular file, a
// read-only one, another user's, a symlink, a hard link, a FIFO, a device
// node, a name of 255 bytes, /dev/stdout), with standard output closed, and
// a run stopped by each signal that ends it, or that nohup ignores.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/io/messages.h"
#include "tests/cli/syllabix_program.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program_run.h"

namespace syllabix {
namespace {

using testing::readFile;
using testing::runSyllabix;
using testing::writeTempFile;
using Outcome = testing::ProgramOutcome;

namespace fs = std::filesystem;

// The uid and gid of the other user: nobody on Debian.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

bool runAsRoot() { return geteuid() == 0; }

// A fresh, empty folder of the test's own, which every user may write.
std::string freshFolder(const std::string& name) {
  const fs::path folder = fs::path(writeTempFile("anchor", "")).parent_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  chmod(folder.c_str(), 0777);
  return folder.string();
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(descriptor, 0) << path;
  ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(descriptor);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Entries of folder whose names begin with a dot: temporary files left.
std::size_t hiddenEntries(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().filename().string()[0] == '.';
  return count;
}

// syllabix ARGUMENTS with "Kinder" on a pipe; as the other user when asUser;
// with the standard descriptors of closed closed by the shell ("<&- 2>&-"),
// and then, when standard input is closed, "Kinder" through -f from a file.
Outcome runThroughPipe(const std::vector<std::string>& arguments, bool asUser = false,
                       const std::string& closed = "") {
  std::string command;
  if (asUser) command = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  command += SYLLABIX_CLI;
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  if (closed.find("<&-") != std::string::npos) {
    const std::string text = writeTempFile("kinder.txt", "Kinder");
    chmod(text.c_str(), 0644);
    command += " -f '" + text + "'";
  }
  return testing::runProgram("/bin/sh", {"-c", "printf Kinder | " + command + " " + closed});
}

struct OutputCase {
  const char* name;
  bool asUser;  // run as the other user (when the tests run as root)
  // Makes the name in folder and gives the -o argument.
  std::function<std::string(const std::string& folder)> make;
  int status;
  const char* err;  // OUT for the -o argument
  // What folder holds after the run.
  std::function<void(const std::string& folder, const std::string& out)> check;
};

std::vector<OutputCase> outputCases() {
  const std::string written = "Kin+der";
  std::vector<OutputCase> cases = {
      {"NewFile", false, [](const std::string& folder) { return folder + "/new.txt"; }, 0, "",
       [=](const std::string&, const std::string& out) {
         struct stat status;
         ASSERT_EQ(stat(out.c_str(), &status), 0);
         const mode_t mask = umask(0);
         umask(mask);
         EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
         EXPECT_EQ(readFile(out), written);
       }},
      {"RegularFileKeepsItsMode", false,
       [](const std::string& folder) {
         writeFile(folder + "/old.txt", "old", 0640);
         return folder + "/old.txt";
       },
       0, "",
       [=](const std::string&, const std::string& out) {
         struct stat status;
         ASSERT_EQ(stat(out.c_str(), &status), 0);
         EXPECT_EQ(status.st_mode & 07777, 0640u);
         EXPECT_EQ(readFile(out), written);
       }},
      {"SymlinkStaysALink", false,
       [](const std::string& folder) {
         writeFile(folder + "/target.txt", "old", 0644);
         symlink("target.txt", (folder + "/link.txt").c_str());
         return folder + "/link.txt";
       },
       0, "",
       [=](const std::string& folder, const std::string& out) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(readFile(folder + "/target.txt"), written);
       }},
      {"DanglingSymlinkMakesItsTarget", false,
       [](const std::string& folder) {
         symlink("made.txt", (folder + "/link.txt").c_str());
         return folder + "/link.txt";
       },
       0, "",
       [=](const std::string& folder, const std::string& out) {
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(readFile(folder + "/made.txt"), written);
       }},
      {"HardLinkWrittenInPlace", false,
       [](const std::string& folder) {
         writeFile(folder + "/first.txt", "old", 0644);
         link((folder + "/first.txt").c_str(), (folder + "/second.txt").c_str());
         return folder + "/second.txt";
       },
       0, "",
       [=](const std::string& folder, const std::string& out) {
         EXPECT_TRUE(fs::equivalent(folder + "/first.txt", out)) << "the hard link was split";
         EXPECT_EQ(readFile(folder + "/first.txt"), written);
       }},
      {"NameOf255Bytes", false, [](const std::string& folder) { return folder + "/" + std::string(255, 'n'); }, 0,
       "", [=](const std::string&, const std::string& out) { EXPECT_EQ(readFile(out), written); }},
      {"ExistingNameOf255Bytes", false,
       [](const std::string& folder) {
         writeFile(folder + "/" + std::string(255, 'n'), "old", 0644);
         return folder + "/" + std::string(255, 'n');
       },
       0, "", [=](const std::string&, const std::string& out) { EXPECT_EQ(readFile(out), written); }},
      // As > does, a user can't write a read-only file; root can, and the
      // file keeps its mode.
      {"ReadOnlyFile", runAsRoot(),
       [](const std::string& folder) {
         writeFile(folder + "/read-only.txt", "old", 0444);
         if (runAsRoot()) chown((folder + "/read-only.txt").c_str(), otherUser, otherGroup);
         return folder + "/read-only.txt";
       },
       1, "syllabix: Error: can't write OUT: Permission denied\n",
       [](const std::string&, const std::string& out) { EXPECT_EQ(readFile(out), "old"); }},
      {"FolderOfTheOutput", false, [](const std::string& folder) { return folder; }, 1,
       "syllabix: Error: can't write OUT: Is a directory\n", [](const std::string&, const std::string&) {}},
      {"FifoWrittenThrough", false,
       [](const std::string& folder) {
         mkfifo((folder + "/fifo").c_str(), 0644);
         return folder + "/fifo";
       },
       0, "", [](const std::string&, const std::string& out) { EXPECT_TRUE(fs::is_fifo(out)); }},
  };
  if (runAsRoot()) {
    cases.push_back({"ReadOnlyFileAsRoot", false,
                     [](const std::string& folder) {
                       writeFile(folder + "/read-only.txt", "old", 0444);
                       return folder + "/read-only.txt";
                     },
                     0, "",
                     [=](const std::string&, const std::string& out) {
                       struct stat status;
                       ASSERT_EQ(stat(out.c_str(), &status), 0);
                       EXPECT_EQ(status.st_mode & 07777, 0444u);
                       EXPECT_EQ(readFile(out), written);
                     }});
    // Root gives the replaced file its owner and group back.
    cases.push_back({"FileOfAnotherOwner", false,
                     [](const std::string& folder) {
                       writeFile(folder + "/theirs.txt", "old", 0600);
                       chown((folder + "/theirs.txt").c_str(), otherUser, otherGroup);
                       return folder + "/theirs.txt";
                     },
                     0, "",
                     [=](const std::string&, const std::string& out) {
                       struct stat status;
                       ASSERT_EQ(stat(out.c_str(), &status), 0);
                       EXPECT_EQ(status.st_uid, otherUser);
                       EXPECT_EQ(status.st_gid, otherGroup);
                       EXPECT_EQ(status.st_mode & 07777, 0600u);
                       EXPECT_EQ(readFile(out), written);
                     }});
    // A user can't give root's file back to root: it is written in place.
    cases.push_back({"WritableFileOfAnotherOwner", true,
                     [](const std::string& folder) {
                       writeFile(folder + "/shared.txt", "old", 0666);
                       return folder + "/shared.txt";
                     },
                     0, "",
                     [=](const std::string&, const std::string& out) {
                       struct stat status;
                       ASSERT_EQ(stat(out.c_str(), &status), 0);
                       EXPECT_EQ(status.st_uid, 0u);
                       EXPECT_EQ(status.st_mode & 07777, 0666u);
                       EXPECT_EQ(readFile(out), written);
                     }});
    // Nor make a file in root's folder: the file is written in place.
    cases.push_back({"WritableFileInAFolderOfAnotherOwner", true,
                     [](const std::string& folder) {
                       writeFile(folder + "/shared.txt", "old", 0666);
                       chmod(folder.c_str(), 0755);
                       return folder + "/shared.txt";
                     },
                     0, "", [=](const std::string&, const std::string& out) { EXPECT_EQ(readFile(out), written); }});
  }
  return cases;
}

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

// Each case with the standard descriptors open, and with the shell's
// closing of some: no file of -o may take a closed one's number (1 would be
// closed under it, 2 would get the messages).
struct ClosedDescriptors {
  const char* name;
  const char* redirections;
};
const ClosedDescriptors closedDescriptors[] = {
    {"", ""}, {"InputClosed", "<&-"}, {"OutputClosed", ">&-"}, {"ErrorClosed", "2>&-"},
    {"OutputAndErrorClosed", ">&- 2>&-"}, {"AllClosed", "<&- >&- 2>&-"}};

void PrintTo(const ClosedDescriptors& c, std::ostream* out) { *out << c.redirections; }

class OutputOnto : public ::testing::TestWithParam<std::tuple<OutputCase, ClosedDescriptors>> {};

TEST_P(OutputOnto, WritesAsTheShellWould) {
  const auto& [c, closed] = GetParam();
  const std::string folder = freshFolder(std::string(c.name) + closed.name);
  const std::string out = c.make(folder);
  // A FIFO needs its reader, as > does.
  std::string read;
  std::thread reader;
  if (fs::is_fifo(out)) reader = std::thread([&] { read = readFile(out); });
  const Outcome outcome = runThroughPipe({"-o", out}, c.asUser, closed.redirections);
  if (reader.joinable()) reader.join();
  std::string err = std::string(closed.redirections).find("2>&-") == std::string::npos ? c.err : "";
  if (const std::size_t at = err.find("OUT"); at != std::string::npos) err.replace(at, 3, out);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, err);
  if (fs::is_fifo(out)) {
    EXPECT_EQ(read, "Kin+der");
  }
  c.check(folder, out);
  EXPECT_EQ(hiddenEntries(folder), 0u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Names, OutputOnto,
                         ::testing::Combine(::testing::ValuesIn(outputCases()), ::testing::ValuesIn(closedDescriptors)),
                         [](const ::testing::TestParamInfo<std::tuple<OutputCase, ClosedDescriptors>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// A device node stays one, and takes the output as > would give it. Only
// root may make one; otherwise the FIFO case above stands for it.
TEST(OutputOntoDevice, IsWrittenThroughNotReplaced) {
  if (!runAsRoot()) GTEST_SKIP() << "mknod needs root; a FIFO stands for a device in OutputOnto";
  const std::string folder = freshFolder("device");
  const std::string device = folder + "/null";
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const Outcome outcome = runThroughPipe({"-o", device});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  struct stat status;
  ASSERT_EQ(stat(device.c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device became a regular file";
  EXPECT_EQ(hiddenEntries(folder), 0u);
}

// Through the shell: /dev/stdout, or the file's own name, names the file
// the shell opened, and it is written as opened: appended to (never
// truncated) after >>, from its start after >.
TEST(OutputThroughTheShell, StandardOutputAsAName) {
  const std::string folder = freshFolder("shell");
  const std::string cli = SYLLABIX_CLI;
  const std::string captured = folder + "/captured.txt";
  for (const std::string& name : {std::string("/dev/stdout"), captured}) {
    // The file shows whether it was written through (every line in order)
    // or opened again (what came before is lost, or the second line goes to
    // a replaced file).
    std::ofstream(captured, std::ios::trunc) << "before\n";
    Outcome named = testing::runProgram(
        "/bin/sh", {"-c", "{ printf Kinder | " + cli + " -o " + name + "; echo; echo after; } >>" + captured});
    EXPECT_EQ(named.status, 0) << name;
    EXPECT_EQ(named.err, "") << name;
    EXPECT_EQ(readFile(captured), "before\nKin+der\nafter\n") << name;
    Outcome replaced = testing::runProgram("/bin/sh", {"-c", cli + " -o " + name + " Hunde >" + captured});
    EXPECT_EQ(replaced.status, 0) << name;
    EXPECT_EQ(readFile(captured), "Hun+de\n") << name;
    EXPECT_EQ(hiddenEntries(folder), 0u) << name;
  }
}

// A failed action says that FILE was left as it was; nothing is said of a
// file that was not there.
TEST(OutputOfAFailedAction, LeavesTheOldFileAndSaysSo) {
  const std::string folder = freshFolder("failed");
  const std::string unclosed = writeTempFile("unclosed.tex", "\\patterns{a1b\n");
  const std::string old = folder + "/words.pat";
  writeFile(old, "old", 0644);
  const Outcome failed = runSyllabix({"--import-patterns", unclosed, "-o", old});
  EXPECT_EQ(failed.status, 2);
  const std::string note = "syllabix: " + cli::formatted(cli::noteLeftAsItWas, old.c_str()) + "\n";
  ASSERT_GE(failed.err.size(), note.size());
  EXPECT_EQ(failed.err.substr(failed.err.size() - note.size()), note);
  EXPECT_EQ(readFile(old), "old");

  const Outcome fresh = runSyllabix({"--import-patterns", unclosed, "-o", folder + "/fresh.pat"});
  EXPECT_EQ(fresh.status, 2);
  EXPECT_EQ(fresh.err.find("left as it was"), std::string::npos);
  EXPECT_EQ(hiddenEntries(folder), 0u);

  // With standard output and error closed, the messages go nowhere, not
  // into the file.
  const Outcome closed = testing::runProgram(
      "/bin/sh", {"-c", std::string(SYLLABIX_CLI) + " --import-patterns " + unclosed + " -o " + old + " >&- 2>&-"});
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(readFile(old), "old");
  EXPECT_EQ(hiddenEntries(folder), 0u);
}

// A reader that goes away ends the run quietly: killed by SIGPIPE, or with
// status 1 and no message when SIGPIPE is ignored.
TEST(OutputToAPipeClosedEarly, EndsQuietly) {
  const std::string run = std::string(SYLLABIX_CLI) + " --set de-1996 --export-patterns | head -c 1 >/dev/null";
  Outcome killed = testing::runProgram("/bin/bash", {"-c", run + "; exit ${PIPESTATUS[0]}"});
  EXPECT_EQ(killed.status, 128 + SIGPIPE);
  EXPECT_EQ(killed.err, "");
  Outcome ignored = testing::runProgram("/bin/bash", {"-c", "trap '' PIPE; " + run + "; exit ${PIPESTATUS[0]}"});
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "");
}

// --- Signals ----------------------------------------------------------------

// syllabix -o OUT reading a pipe that the test holds open, so that the run
// waits with its temporary file beside OUT until the test acts.
struct WaitingRun {
  pid_t child = -1;
  int input = -1;  // the pipe's writing end

  WaitingRun(const std::string& out, int ignoredSignal) {
    int ends[2];
    if (pipe(ends) != 0) return;
    child = fork();
    if (child == 0) {
      if (ignoredSignal != 0) signal(ignoredSignal, SIG_IGN);
      const int null = open("/dev/null", O_WRONLY);
      dup2(ends[0], 0);
      dup2(null, 1);
      dup2(null, 2);
      close(ends[1]);
      execl(SYLLABIX_CLI, SYLLABIX_CLI, "-o", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[0]);
    input = ends[1];
  }

  // The status of waitpid once the run ends.
  int finish() {
    if (input >= 0) close(input);
    input = -1;
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
};

bool waitForTemporary(const std::string& folder) {
  for (int tries = 0; tries < 5000; ++tries) {
    if (hiddenEntries(folder) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::string signalName(const ::testing::TestParamInfo<int>& info) {
  const char* name = sigabbrev_np(info.param);
  return std::string(name != nullptr ? name : "SIG") + std::to_string(info.param);
}

class StoppedBy : public ::testing::TestWithParam<int> {};

// The run ends by the signal, as it would without -o, and leaves neither a
// temporary file nor a changed FILE.
TEST_P(StoppedBy, LeavesNoTemporaryFile) {
  const int signalNumber = GetParam();
  const std::string folder = freshFolder("signal" + std::to_string(signalNumber));
  const std::string out = folder + "/out.txt";
  writeFile(out, "old", 0644);
  WaitingRun run(out, 0);
  ASSERT_GT(run.child, 0);
  ASSERT_TRUE(waitForTemporary(folder)) << "no temporary file beside " << out;
  kill(run.child, signalNumber);
  const int status = run.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "wait status " << status;
  EXPECT_EQ(hiddenEntries(folder), 0u) << "the temporary file was left";
  EXPECT_EQ(readFile(out), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBy,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGRTMIN,
                                           SIGRTMAX),
                         signalName);

class IgnoredByTheParent : public ::testing::TestWithParam<int> {};

// nohup: a signal ignored when the run starts stays ignored, and the run
// goes on to write its output.
TEST_P(IgnoredByTheParent, StaysIgnored) {
  const int signalNumber = GetParam();
  const std::string folder = freshFolder("ignored" + std::to_string(signalNumber));
  const std::string out = folder + "/out.txt";
  WaitingRun run(out, signalNumber);
  ASSERT_GT(run.child, 0);
  ASSERT_TRUE(waitForTemporary(folder));
  kill(run.child, signalNumber);
  ASSERT_EQ(write(run.input, "Kinder", 6), 6);
  const int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(readFile(out), "Kin+der");
  EXPECT_EQ(hiddenEntries(folder), 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredByTheParent, ::testing::Values(SIGHUP, SIGINT, SIGTERM, SIGQUIT),
                         signalName);

// A file grown past `ulimit -f` stops the run with SIGXFSZ from the kernel;
// the temporary file goes with it.
TEST(OutputPastTheFileSizeLimit, LeavesNoTemporaryFile) {
  const std::string folder = freshFolder("limit");
  const Outcome outcome = testing::runProgram(
      "/bin/bash", {"-c", "ulimit -f 8; " + std::string(SYLLABIX_CLI) + " --set de-1996 --export-patterns -o " +
                              folder + "/out.pat; echo $?"});
  EXPECT_EQ(outcome.out, std::to_string(128 + SIGXFSZ) + "\n");
  EXPECT_FALSE(fs::exists(folder + "/out.pat"));
  EXPECT_EQ(hiddenEntries(folder), 0u);
}

}  // namespace
}  // namespace syllabix
