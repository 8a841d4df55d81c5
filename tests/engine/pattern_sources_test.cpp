/*
 * Checks that patterns come out the same whether they are read from a file, from memory or from
 * the built-in table. The FileCase rows run twice: once pulled record by record through
 * filePatterns, once through buildMemoryTrie, where the pattern count and the messages are
 * compared. The later tests build whole tries, from the built-in set and from generated lines, and
 * compare them node for node. Messages gather in the fixture's capture, so a test that compares
 * several builds clears it between them. A trie belongs to the code that asked for it, which hands
 * it to freeTrie.
 */
#include "engine/pattern_sources.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/builtin_patterns.h"
#include "engine/messages.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using testing::EngineTest;
using testing::writeTempFile;

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> patterns;  // the letters of each pattern, in order
  // Counts the reads that warn, but the tests use just zero or non-zero: Line2100 has 2 here and
  // still expects one message.
  std::size_t warnings;
};

// Without this, GoogleTest prints a case as raw bytes, unset string storage included.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

std::string repeated(std::size_t count, char c = 'a') { return std::string(count, c); }

// Drains nextFilePattern over a file and gives the letters it delivered.
std::vector<std::string> filePatterns(const std::string& path, std::uint32_t& ordinal) {
  std::vector<std::string> delivered;
  // Binary mode hands CR and Ctrl-Z to the reader unchanged on every platform, so its own line
  // rules are what gets tested.
  FileSource source{std::fopen(path.c_str(), "rb"), 0};
  EXPECT_NE(source.file, nullptr);
  PatternTrie* trie = newTrie(NodeWidth::wide, testing::designLetters(), moduleSink());
  while (PatternRecord* record = nextFilePattern(*trie, &source)) {
    // The letters are copied before the record goes back to the trie. The copy stops at the first
    // NUL.
    delivered.emplace_back(reinterpret_cast<const char*>(record->letters));
    releaseRecord(*trie, record);
  }
  freeTrie(trie);
  std::fclose(source.file);
  ordinal = source.ordinal;
  return delivered;
}

class FileLines : public EngineTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileLines, ReadsOnePatternPerLineByTheFileRules) {
  const FileCase& c = GetParam();
  std::uint32_t ordinal = 0;
  std::vector<std::string> delivered = filePatterns(writeTempFile("patterns.txt", c.bytes), ordinal);
  EXPECT_EQ(delivered, c.patterns);
  // An empty pattern counts too: BlankLine delivers one empty string and leaves the ordinal at 1.
  EXPECT_EQ(ordinal, c.patterns.size());
  // However many reads warn, the warning shows once.
  EXPECT_EQ(capture.messages(), std::vector<std::string>(c.warnings > 0 ? 1 : 0, "WARNING: pattern may be truncated"));
}

// The same bytes in memory: the same patterns counted and the same warnings.
TEST_P(FileLines, PatternsInMemoryReadByTheSameRules) {
  const FileCase& c = GetParam();
  // The size is passed along with the pointer because a case may hold NUL bytes in its middle.
  const TrieBuild built =
      buildMemoryTrie(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), Alphabet::design,
                      moduleSink());
  ASSERT_EQ(built.outcome, TrieOutcome::built);
  EXPECT_EQ(built.patternCount, c.patterns.size());
  EXPECT_EQ(capture.messages(), std::vector<std::string>(c.warnings > 0 ? 1 : 0, "WARNING: pattern may be truncated"));
  freeTrie(built.trie);
}

using namespace std::string_literals;

// One read takes at most 1023 characters of a line, and the rest follows as further patterns: 1500
// gives 1023 + 477 with one warning. At exactly 1023 the line ending is left over and reads as an
// empty pattern. The s suffix keeps the bytes after a NUL in the literal, and "\x1A" stands apart
// from "d" because a hex escape would otherwise take the d as another digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, FileLines,
    ::testing::Values(
        FileCase{"Empty", "", {}, 0}, FileCase{"Lf", "a1n\nn1d\n", {"an", "nd"}, 0},
        FileCase{"CrLf", "a1n\r\nn1d\r\n", {"an", "nd"}, 0},
        FileCase{"NoLastLineEnding", "a1n\nn1d", {"an", "nd"}, 1},
        FileCase{"BlankLine", "\n", {""}, 0},
        FileCase{"LoneCarriageReturnBelongsToTheLine", "a\rb\na\r\r\n", {"a\rb", "a\r"}, 0},
        FileCase{"Line1022", repeated(1022) + "\n", {repeated(1022)}, 0},
        FileCase{"Line1022CrLf", repeated(1022) + "\r\n", {repeated(1022)}, 0},
        FileCase{"Line1023", repeated(1023) + "\n", {repeated(1023), ""}, 1},
        FileCase{"Line1500", repeated(1500) + "\n", {repeated(1023), repeated(477)}, 1},
        FileCase{"Line2100", repeated(2100) + "\n", {repeated(1023), repeated(1023), repeated(54)}, 2},
        FileCase{"NulCutsTheLine", "ab\0cd\nef\n"s, {"ab", "ef"}, 1},
        FileCase{"LeadingNul", "\0abc\nef\n"s, {"", "ef"}, 1},
        FileCase{"CtrlZEndsTheText", "a1n\nn1\x1A" "d\nx1y\n", {"an", "n"}, 1},
        FileCase{"CtrlZAfterCarriageReturn", "a\r\x1A\n", {"a\r"}, 1}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, BuiltinSourceYieldsEveryEntryThenNone) {
  PatternTrie* trie = newTrie(NodeWidth::wide, testing::designLetters(), moduleSink());
  TableSource source{builtinPatterns, 0};
  std::size_t records = 0;
  while (PatternRecord* record = nextTablePattern(*trie, &source)) {
    ++records;
    releaseRecord(*trie, record);
  }
  EXPECT_EQ(records, 5719u);
  EXPECT_EQ(source.ordinal, 5719u);
  // Asking again after the end must give null once more and leave the ordinal where it was.
  EXPECT_EQ(nextTablePattern(*trie, &source), nullptr);
  EXPECT_EQ(source.ordinal, 5719u);
  EXPECT_TRUE(capture.messages().empty());
  freeTrie(trie);
}

// The built-in set written as a file, with LF, with CR LF, and without a last
// line ending, read from the file and from memory: the same trie, node for
// node.
TEST_F(EngineTest, BuiltinSetAsAFileGivesTheSameTrie) {
  // Two references are needed because each build is compared with a trie of its own width: the
  // file build asks for wide, and the memory build is held against the narrow one.
  PatternTrie* builtin = testing::tableTrieOf(builtinPatterns);
  PatternTrie* narrowBuiltin = testing::tableTrieOf(builtinPatterns, NodeWidth::narrow);
  struct Layout {
    std::string lineEnding;
    bool lastLineEnded;
  };
  for (const Layout& layout : {Layout{"\n", true}, Layout{"\r\n", true}, Layout{"\n", false}}) {
    std::string file;
    for (std::size_t i = 0; builtinPatterns[i] != nullptr; ++i) {
      file += builtinPatterns[i];
      // The last entry gets an ending only when the layout says so. Without it the final line ends
      // at the end of the file, which accounts for the one message expected below.
      if (builtinPatterns[i + 1] != nullptr || layout.lastLineEnded) file += layout.lineEnding;
    }
    capture.clear();
    FileSource source{std::fopen(writeTempFile("builtin.txt", file).c_str(), "rb"), 0};
    ASSERT_NE(source.file, nullptr);
    PatternTrie* fromFile = buildTrie({nextFilePattern, &source}, NodeWidth::wide, testing::designLetters(), moduleSink());
    std::fclose(source.file);
    EXPECT_EQ(source.ordinal, 5719u);
    EXPECT_EQ(capture.messages().size(), layout.lastLineEnded ? 0u : 1u);
    EXPECT_TRUE(testing::sameNodes(*fromFile, *builtin));
    freeTrie(fromFile);

    capture.clear();
    const TrieBuild inMemory = buildMemoryTrie(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                               Alphabet::design, moduleSink());
    ASSERT_EQ(inMemory.outcome, TrieOutcome::built);
    EXPECT_EQ(inMemory.patternCount, 5719u);
    EXPECT_EQ(capture.messages().size(), layout.lastLineEnded ? 0u : 1u);
    EXPECT_TRUE(testing::sameNodes(*inMemory.trie, *narrowBuiltin));
    freeTrie(inMemory.trie);
  }
  freeTrie(narrowBuiltin);
  freeTrie(builtin);
}

// Patterns that make about five nodes each past the first three letters:
// count of them pass 65,536 nodes.
std::string manyNodePatterns(std::size_t first, std::size_t count) {
  std::string lines;
  for (std::size_t i = first; i < first + count; ++i) {
    std::size_t n = i;
    // Writes i in base 26, lowest digit first, so neighbouring numbers part at the first letter: 0
    // gives aa1aaaaaa and 27 gives bb1aaaaaa. Eight digits keep the patterns distinct for the
    // 18,000 numbers used here, and 18,000 times five nodes is already 90,000.
    for (int k = 0; k < 8; ++k) {
      lines += static_cast<char>('a' + n % 26);
      if (k == 1) lines += '1';
      n /= 26;
    }
    lines += '\n';
  }
  return lines;
}

#if defined(__linux__)
// /proc/PID/environ reports size 0, so the build starts narrow; the trie
// that passes 65,536 nodes is widened, and comes out as the one built wide
// from the same bytes in a regular file.
TEST_F(EngineTest, AFileThatReportsNoSizeBuildsPastTheNarrowWidth) {
  std::vector<std::string> environment;
  // Linux limits the length of a single environment string, so the lines are spread over three.
  // Each holds 6,000 lines of ten bytes, about 60 KB, and the ranges do not overlap.
  for (std::size_t part = 0; part < 3; ++part) {
    environment.push_back("P" + std::to_string(part) + "=\n" + manyNodePatterns(part * 6000, 6000));
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of environment, which must stay unchanged until the
  // spawn. The null entry ends the list.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char sleepName[] = "sleep";
  char seconds[] = "60";
  char* argv[] = {sleepName, seconds, nullptr};
  pid_t child = 0;
  // posix_spawnp returns an error number rather than setting errno, so 0 is the one successful
  // result.
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, envp.data()), 0);
  const std::string proc = "/proc/" + std::to_string(child) + "/environ";
  // Until the child has run exec, its environ is not yet the one given.
  std::string bytes;
  // Waits up to 500 times 10 ms, about five seconds. rfind with position 0 tests for a prefix
  // only.
  for (int tries = 0; tries < 500 && bytes.rfind("P0=", 0) != 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream procStream(proc, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(procStream), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(bytes.rfind("P0=", 0), 0u);

  // The child must still be alive here, since its environ can be read only while it runs.
  const TrieBuild fromProc = buildCallTrie(proc.c_str(), moduleSink());
  const std::vector<std::string> procMessages = capture.messages();
  capture.clear();
  const TrieBuild fromFile = buildCallTrie(writeTempFile("environ.txt", bytes).c_str(), moduleSink());
  // Ends and reaps the child before the assertions below, which can leave the test early.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  ASSERT_EQ(fromProc.outcome, TrieOutcome::built);
  ASSERT_EQ(fromFile.outcome, TrieOutcome::built);
  EXPECT_GT(fromProc.trie->nodeCount, 65536u);
  EXPECT_EQ(fromProc.trie->width, NodeWidth::wide);
  EXPECT_TRUE(testing::sameNodes(*fromProc.trie, *fromFile.trie));
  EXPECT_EQ(procMessages, capture.messages());
  // Outgrowing the narrow width must not show up as an out of memory message.
  EXPECT_EQ(std::count(procMessages.begin(), procMessages.end(), std::string(messageOutOfMemory)), 0);
  freeTrie(fromProc.trie);
  freeTrie(fromFile.trie);
}
#endif

}  // namespace
}  // namespace syllabix
