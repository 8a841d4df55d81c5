// Fuzz target: arbitrary bytes as a pattern file, read through
// nextFilePattern by buildTrie. The bytes become an in-memory stream
// (fmemopen) in patternFile, the handle the file source reads.
//
// The records the source delivers must be, in order, the reference parses
// of the reads that the file rules give (reference_model.h: Ctrl-Z ends the
// text, CR LF is LF, 1023 characters a read, a zero byte cuts the read);
// the source's ordinal must count every read, and "WARNING: pattern may be
// truncated" must come once for each read that did not end with a line
// feed. The trie must keep its invariants and hold the last record of each
// letters string in the alphabet.
//
// A second run refuses one heap request: the build stops at that read, the
// reads up to it are counted and warned about as before, records may be
// missing, and the trie must stay whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/alphabet.h"
#include "engine/messages.h"
#include "engine/pattern_sources.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_model.h"
#include "fuzz/trie_invariants.h"
#include "scripting/module_state.h"

namespace syllabix::fuzzing {
namespace {

const std::string truncationWarning = messagePatternMayBeTruncated;

// Copies of the records nextFilePattern yielded, taken before buildTrie
// inserts them (an insertion may give a record's storage back).
std::vector<ReferencePattern> delivered;

PatternRecord* recordingFileSource(PatternTrie& trie, void* context) {
  PatternRecord* record = nextFilePattern(trie, context);
  if (record != nullptr) {
    ReferencePattern copy{reinterpret_cast<const char*>(record->letters),
                          {record->values, record->values + record->symbolCount + 1},
                          true};
    require(copy.letters.size() == record->symbolCount, "record letters and symbolCount disagree");
    delivered.push_back(copy);
  }
  return record;
}

bool sameRecord(const ReferencePattern& got, const ReferencePattern& expected) {
  return got.letters == expected.letters && got.values == expected.values;
}

std::uint64_t readAndCheck(std::string fileBytes, bool storageToSpare) {
  HeapBalance balance;
  MessageLog messages;
  std::FILE* stream = fmemopen(fileBytes.data(), fileBytes.size(), "rb");
  require(stream != nullptr, "fmemopen failed");
  FileSource source{stream, 0};
  delivered.clear();
  LetterClasses letters;
  setDesignLetters(letters);
  PatternTrie* trie = buildTrie({recordingFileSource, &source}, NodeWidth::wide, letters, moduleSink());
  std::fclose(stream);
  const std::uint32_t patternOrdinal = source.ordinal;
  if (trie == nullptr) {
    require(!storageToSpare, "buildTrie failed with storage to spare");
    require(delivered.empty() && patternOrdinal == 0, "a file was read without a trie");
    balance.requireBalanced();
    return balance.requests();
  }

  // With storage refused the build stops at that read: the reads up to it
  // count, and none after it is made.
  require(storageToSpare ? trie->storageRefused == 0 : true, "storage refused with storage to spare");
  std::vector<ReferenceRead> reads = referenceFileReads(fileBytes);
  if (trie->storageRefused != 0) {
    require(static_cast<std::size_t>(patternOrdinal) <= reads.size(),
            "more reads than the file holds");
    reads.resize(static_cast<std::size_t>(patternOrdinal));
  }
  std::vector<ReferencePattern> expected;
  std::size_t cutReads = 0;
  for (const ReferenceRead& read : reads) {
    expected.push_back(referencePattern(read.text.c_str()));
    cutReads += read.endedByLineFeed ? 0 : 1;
  }
  if (static_cast<std::size_t>(patternOrdinal) != reads.size()) {
    fuzzFailure("patternOrdinal does not count the reads",
                std::to_string(patternOrdinal) + ", expected " + std::to_string(reads.size()));
  }
  // The warning shows once per build, however many reads are cut.
  const std::size_t expectedWarnings = cutReads > 0 ? 1 : 0;
  if (messages.count(truncationWarning) != expectedWarnings) {
    fuzzFailure("truncation warnings", std::to_string(messages.count(truncationWarning)) + ", expected " +
                                           std::to_string(expectedWarnings));
  }

  // The delivered records, in order: all of the expected ones, or with
  // storage running out a subsequence of them.
  std::size_t next = 0;
  for (const ReferencePattern& got : delivered) {
    while (next < expected.size() && !sameRecord(got, expected[next])) {
      if (storageToSpare) {
        fuzzFailure("delivered record differs from the read", "\"" + shown(got.letters) + "\", expected \"" +
                                                                  shown(expected[next].letters) + "\"");
      }
      ++next;
    }
    if (next == expected.size()) fuzzFailure("record delivered that no read gives", "\"" + shown(got.letters) + "\"");
    ++next;
  }
  require(!storageToSpare || delivered.size() == expected.size(), "fewer records delivered than reads");

  const PatternMap held = walkTrie(*trie);
  if (storageToSpare) {
    ReferencePatterns last;
    for (const ReferencePattern& pattern : expected) last.add(pattern);
    requireContents(held, last.byLetters());
  } else {
    // Each record held must be one that was delivered with its letters.
    std::map<std::string, std::vector<std::vector<std::int32_t>>> deliveredValues;
    for (const ReferencePattern& got : delivered) deliveredValues[got.letters].push_back(got.values);
    for (const auto& [letters, values] : held) {
      const auto& candidates = deliveredValues[letters];
      if (std::find(candidates.begin(), candidates.end(), values) == candidates.end()) {
        fuzzFailure("trie holds a record never delivered", "\"" + shown(letters) + "\"");
      }
    }
  }
  freeTrie(trie);
  balance.requireBalanced();
  return balance.requests();
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  failHeapRequest(0);
  showDiagnostics = 1;
  const std::string fileBytes(reinterpret_cast<const char*>(data), size);
  const std::uint64_t requests = readAndCheck(fileBytes, true);
  refuseOneRequest(inputHash(data, size), requests);
  readAndCheck(fileBytes, false);
  failHeapRequest(0);
  return 0;
}
