/*
 * Builds pattern tries for the tests, reads them back, runs words through them and brackets each
 * test with checks on shared state. The buildTrie helpers put a source on the stack and have
 * buildTrie draw patterns from it, while onePassTrieOf inserts the patterns itself. The tries
 * returned belong to the caller, who hands them to freeTrie. Reading back goes through
 * recordValues, whether the whole trie is walked or one path is followed. EngineTest notes the
 * heap counts in SetUp and compares them in TearDown, so a test must release its tries and texts
 * before it ends.
 */
#include "tests/support/engine_fixture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/pattern_sources.h"
#include "engine/word_hyphenation.h"

namespace syllabix::testing {
namespace {

// The patterns that listedSource hands out, and its position.
struct ListedPatterns {
  // Borrowed, not copied: the vector has to outlive the build that reads it.
  const std::vector<std::string>* patterns;
  std::size_t next;
};

// Like the real sources, skips a pattern whose storage cannot be had.
PatternRecord* listedSource(PatternTrie& trie, void* context) {
  auto& listed = *static_cast<ListedPatterns*>(context);
  while (listed.next < listed.patterns->size()) {
    // The position advances before the parse result is known, so a pattern that yields null is
    // passed over rather than tried again. Null reaches the caller only once the list is used up.
    if (PatternRecord* record = parsePattern(trie, (*listed.patterns)[listed.next++].c_str())) return record;
  }
  return nullptr;
}

}  // namespace

MessageCapture::MessageCapture() : previous_(installMessageSink(&MessageCapture::record, this)) {}

// Puts back the sink found at construction, so nested captures must end in the reverse of the
// order they began.
MessageCapture::~MessageCapture() { installMessageSink(previous_.sink, previous_.context); }

void MessageCapture::record(const char* text, void* context) {
  // Copies the text into a string, so the message stays readable after the sender's buffer is
  // gone.
  static_cast<MessageCapture*>(context)->messages_.emplace_back(text);
}

const LetterClasses& designLetters() {
  static const LetterClasses letters = [] {
    LetterClasses design;
    setDesignLetters(design);
    return design;
  }();
  return letters;
}

PatternTrie* trieOf(const std::vector<std::string>& patterns, NodeWidth width, const LetterClasses& letters) {
  ListedPatterns listed{&patterns, 0};
  return buildTrie({listedSource, &listed}, width, letters, moduleSink());
}

PatternTrie* onePassTrieOf(const std::vector<std::string>& patterns, NodeWidth width, const LetterClasses& letters) {
  PatternTrie* trie = newTrie(width, letters, moduleSink());
  // Stops at the first refused request, so the trie returned can hold only the leading patterns,
  // or be null if newTrie gave none.
  for (std::size_t i = 0; trie != nullptr && i < patterns.size() && !trie->storageRefused; ++i) {
    const std::string& pattern = patterns[i];
    // A false result alone does not tell a pattern left over from one that ran out of storage;
    // storageRefused separates them, and only the former takes the general way.
    if (!insertWrittenPattern(*trie, pattern.data(), pattern.size()) && !trie->storageRefused) {
      trieInsert(*trie, parsePattern(*trie, pattern.data(), pattern.size()));
    }
  }
  return trie;
}

PatternTrie* emptyTrie(NodeWidth width) { return newTrie(width, designLetters(), moduleSink()); }

PatternTrie* tableTrieOf(const char* const* table, NodeWidth width, const LetterClasses& letters) {
  TableSource source{table, 0};
  return buildTrie({nextTablePattern, &source}, width, letters, moduleSink());
}

PatternTrie* fileTrieOf(const std::string& path, NodeWidth width) {
  FileSource source{std::fopen(path.c_str(), "rb"), 0};
  EXPECT_NE(source.file, nullptr) << path;
  // EXPECT_NE records the failure but lets the function run on, so the null file has to be kept
  // from buildTrie and fclose here.
  if (source.file == nullptr) return emptyTrie(width);
  PatternTrie* trie = buildTrie({nextFilePattern, &source}, width, designLetters(), moduleSink());
  std::fclose(source.file);
  return trie;
}

std::string hyphenatedBy(const PatternTrie& trie, const std::string& word, int leftMin, int rightMin, char hyphen) {
  std::string framed = "." + word + ".";
  // Room for one hyphen character per letter and a terminator: a word of 5 letters gets 11 bytes.
  std::vector<char> room(2 * word.size() + 1, '\0');
  OutputText output{room.data(), 0};
  hyphenateWord(output, trie, framed.c_str(), {hyphen, {leftMin, rightMin}}, moduleSink());
  return std::string(output.bytes, output.length);
}

namespace {

// Spreads the stored nonzero priorities over all gaps, leaving 0 where none is stored. A path of 2
// symbols has 3 gaps, so valid gap numbers are 0 to 2.
std::vector<std::int32_t> recordValues(const PatternTrie& trie, std::uint32_t record, std::size_t symbolCount) {
  std::vector<std::int32_t> values(symbolCount + 1, 0);
  const StoredRecord& stored = recordAt(trie, record);
  for (std::uint32_t k = 0; k < stored.count; ++k) {
    EXPECT_LT(stored.priorities[k].gap, values.size());
    EXPECT_NE(stored.priorities[k].value, 0);
    // The expectation above does not stop the function, so the bound is tested again before
    // writing.
    if (stored.priorities[k].gap < values.size()) values[stored.priorities[k].gap] = stored.priorities[k].value;
  }
  return values;
}

void collect(const PatternTrie& trie, std::uint32_t node, std::string& path, TrieContents& contents) {
  const std::uint32_t record = recordOf(trie, node);
  if (record != noRecord) {
    EXPECT_LE(record, trie.recordCount);
    if (record <= trie.recordCount) contents[path] = recordValues(trie, record, path.size());
  }
  for (int slot = 0; slot < trie.slotCount; ++slot) {
    const std::uint32_t child = childOf(trie, node, slot);
    if (child == noNode) continue;
    EXPECT_GT(child, rootNode);
    EXPECT_LE(child, trie.nodeCount);
    // A bad child number has already failed the test; skipping it keeps the walk from reading
    // outside the trie.
    if (child <= rootNode || child > trie.nodeCount) continue;
    char symbol = '?';
    // Looks the slot up backwards. Where several bytes share a slot, the highest byte value names
    // it; a slot without a byte stays '?'.
    for (int c = 0; c < 256; ++c) {
      if (trie.letters.symbolOf[c] == slot) symbol = static_cast<char>(c);
    }
    path += symbol;
    collect(trie, child, path, contents);
    // The path string is shared by the whole recursion and must be back at this node's letters
    // before the next slot.
    path.pop_back();
  }
}

}  // namespace

TrieContents trieContents(const PatternTrie& trie) {
  TrieContents contents;
  std::string path;
  collect(trie, rootNode, path, contents);
  return contents;
}

// Gives no value for a byte outside the alphabet, a path that breaks off, or a last node without a
// record. Empty letters ask for the root's own record.
std::optional<std::vector<std::int32_t>> valuesAt(const PatternTrie& trie, const std::string& letters) {
  std::uint32_t node = rootNode;
  for (unsigned char c : letters) {
    if (trie.letters.symbolOf[c] == notASymbol) return std::nullopt;
    node = childOf(trie, node, trie.letters.symbolOf[c]);
    if (node == noNode) return std::nullopt;
  }
  const std::uint32_t record = recordOf(trie, node);
  if (record == noRecord) return std::nullopt;
  return recordValues(trie, record, letters.size());
}

bool sameNodes(const PatternTrie& a, const PatternTrie& b) {
  // Equal counts come first because the loops below index both tries by the bounds of the first.
  if (a.width != b.width || a.slotCount != b.slotCount || a.nodeCount != b.nodeCount ||
      a.recordCount != b.recordCount) {
    return false;
  }
  for (std::uint32_t n = rootNode; n <= a.nodeCount; ++n) {
    for (int slot = 0; slot < a.slotCount; ++slot) {
      if (childOf(a, n, slot) != childOf(b, n, slot)) return false;
    }
    const std::uint32_t ra = recordOf(a, n);
    // Record numbers must agree as well as contents, so equal patterns stored under different
    // numbers count as a difference.
    if (ra != recordOf(b, n)) return false;
    if (ra == noRecord) continue;
    const StoredRecord& sa = recordAt(a, ra);
    const StoredRecord& sb = recordAt(b, ra);
    if (sa.count != sb.count) return false;
    for (std::uint32_t k = 0; k < sa.count; ++k) {
      if (sa.priorities[k].gap != sb.priorities[k].gap || sa.priorities[k].value != sb.priorities[k].value) {
        return false;
      }
    }
  }
  return true;
}

// Drops every occurrence, including any that belonged to the text itself, so the character chosen
// must not occur in the original.
std::string withoutHyphens(const std::string& expected, char hyphen) {
  std::string word;
  for (char c : expected) {
    if (c != hyphen) word += c;
  }
  return word;
}

std::string hyphenatedWord(const std::vector<std::string>& patterns, const std::string& word,
                           int leftMin, int rightMin, char hyphen) {
  PatternTrie* trie = trieOf(patterns);
  std::string hyphenated = hyphenatedBy(*trie, word, leftMin, rightMin, hyphen);
  freeTrie(trie);
  return hyphenated;
}

std::string writeTempFile(const std::string& name, const std::string& bytes) {
  // Null outside a running test, so this may be called only from within one.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // One folder per test and process, so that two builds testing at once
  // never share a file.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "syllabix-tests" /
                              (std::string(info->test_suite_name()) + "." + info->name() + "." +
                               std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  // Writing the same name again within a test replaces the contents at the same path. The stream
  // closes on return, so the caller finds the bytes written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string writeTempFileOfPathLength(std::size_t length, const std::string& bytes) {
  std::filesystem::path dir = std::filesystem::path(writeTempFile("anchor", "")).parent_path();
  while (dir.string().size() + 1 + 200 < length) dir /= std::string(100, 'd');
  std::filesystem::create_directories(dir);
  // The loop leaves at most 200 characters for the name. With a directory of 60 and a length of
  // 500, three additions of 101 give 363, and the name takes 500 - 363 - 1 = 136. The length must
  // exceed the starting directory's by at least 2, as the subtraction is unsigned.
  const std::filesystem::path path = dir / std::string(length - dir.string().size() - 1, 'n');
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string binaryJunk(std::size_t size) {
  std::string junk(size, '\0');
  std::uint32_t state = 20240917;
  for (char& byte : junk) {
    state = state * 1103515245u + 12345u;
    // Takes the top byte, since the low bits of such a generator repeat after short periods.
    byte = static_cast<char>(state >> 24);
  }
  return junk;
}

std::string readFile(const std::string& path) {
  // A file that does not open reads as an empty string, with no failure reported.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string utf8ToLatin1(const std::string& utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      latin1 += static_cast<char>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // Joins 5 bits of the lead byte with 6 of the next: C3 BC gives 0xC0 | 0x3C = 0xFC.
      unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      latin1 += code < 0x100 ? static_cast<char>(code) : '?';
      i += 2;
    } else {
      // One '?' stands for the whole sequence, as the continuation bytes are skipped: E2 82 AC
      // becomes a single '?'.
      latin1 += '?';
      ++i;
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return latin1;
}

std::size_t openDescriptors() {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    // The descriptor opened for this listing is counted too, but equally in each call, so
    // comparing two counts still works.
    ++count;
  }
  return count;
}

void EngineTest::SetUp() {
  descriptorsAtStart = openDescriptors();
  hyphenationSettings = loadTimeSettings;
  showDiagnostics = 1;
  failHeapRequest(0);
  // Taken after any pending refusal is cleared; TearDown compares against these counts, not zero,
  // so blocks that were live earlier do not fail the test.
  heapAtStart = moduleHeapStats();
}

void EngineTest::TearDown() {
  failHeapRequest(0);
  ModuleHeapStats after = moduleHeapStats();
  EXPECT_EQ(after.liveBlocks, heapAtStart.liveBlocks) << "module heap blocks left over";
  EXPECT_EQ(after.liveBytes, heapAtStart.liveBytes) << "module heap bytes left over";
  hyphenationSettings = loadTimeSettings;
}

}  // namespace syllabix::testing
