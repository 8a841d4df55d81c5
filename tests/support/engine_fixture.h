// Shared test fixture: captures messages, builds tries from listed patterns,
// writes pattern files, restores the module-wide settings, and checks that
// every block of the module heap comes back.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/module_heap.h"
#include "engine/pattern_trie.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"

namespace syllabix::testing {

// Records every reportMessage text while it lives.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  const std::vector<std::string>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  static void record(const char* text, void* context);
  std::vector<std::string> messages_;
  InstalledSink previous_;
};

// The design's 31 symbols.
const LetterClasses& designLetters();
// The position of a pattern byte in the design's alphabet, or notASymbol.
inline unsigned designSymbol(unsigned char c) { return designLetters().symbolOf[c]; }

// Builds a trie from the patterns, in order, through buildTrie: the general
// way, parsePattern and trieInsert. Messages go through reportMessage.
PatternTrie* trieOf(const std::vector<std::string>& patterns, NodeWidth width = NodeWidth::wide,
                    const LetterClasses& letters = designLetters());

// The same through insertWrittenPattern, each pattern the one pass leaves
// over parsed and inserted, as the file build does.
PatternTrie* onePassTrieOf(const std::vector<std::string>& patterns, NodeWidth width,
                           const LetterClasses& letters = designLetters());

// An empty trie over the design's letters, messages through reportMessage.
PatternTrie* emptyTrie(NodeWidth width = NodeWidth::wide);

// The trie of a table of written patterns through buildTrie and
// nextTablePattern, the general way.
PatternTrie* tableTrieOf(const char* const* table, NodeWidth width = NodeWidth::wide,
                         const LetterClasses& letters = designLetters());

// The trie of a pattern file through buildTrie and nextFilePattern, the
// general way; an empty trie when the file does not open.
PatternTrie* fileTrieOf(const std::string& path, NodeWidth width = NodeWidth::wide);

// The framed word hyphenated by hyphenateWord with the trie.
std::string hyphenatedBy(const PatternTrie& trie, const std::string& word, int leftMin = 2, int rightMin = 2,
                         char hyphen = '+');

// Letters -> the m + 1 gap priorities of their record: what a trie holds,
// read by walking it from the root. Fails the test at a child number
// beyond nodeCount or a record number beyond recordCount.
using TrieContents = std::map<std::string, std::vector<std::int32_t>>;
TrieContents trieContents(const PatternTrie& trie);

// The gap priorities of the record at the end of this path, or none.
std::optional<std::vector<std::int32_t>> valuesAt(const PatternTrie& trie, const std::string& letters);

// Both tries have the same width, nodes, numbers and records, node for node.
bool sameNodes(const PatternTrie& a, const PatternTrie& b);

// "Sil+ben" -> "Silben": the word a test expects, with its hyphen characters removed.
std::string withoutHyphens(const std::string& expected, char hyphen = '+');

// The word hyphenated by hyphenateWord with these patterns and settings.
std::string hyphenatedWord(const std::vector<std::string>& patterns, const std::string& word,
                           int leftMin = 2, int rightMin = 2, char hyphen = '+');

// A file under the test's temporary directory holding exactly these bytes.
std::string writeTempFile(const std::string& name, const std::string& bytes);
// The same, at a path of exactly this many characters (more than the
// temporary directory's path), in directories of 100 characters.
std::string writeTempFileOfPathLength(std::size_t length, const std::string& bytes);

// Bytes of a fixed pseudo-random sequence, the same on every machine: every
// byte value turns up, NUL, CR, LF and Ctrl-Z among them.
std::string binaryJunk(std::size_t size);

// Text file contents of a Debian UTF-8 file turned into Latin-1; characters
// outside Latin-1 become '?'.
std::string utf8ToLatin1(const std::string& utf8);
std::string readFile(const std::string& path);

// The file descriptors the process holds open (0 where the system does not
// tell).
std::size_t openDescriptors();

// Every test: settings at their load-time values, no
// heap request made to fail; afterwards no block of the module heap left.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // No file opened since the test began is open now.
  bool noFileLeftOpen() const { return openDescriptors() == descriptorsAtStart; }
  MessageCapture capture;
  ModuleHeapStats heapAtStart{};
  std::size_t descriptorsAtStart = 0;
};

}  // namespace syllabix::testing
