// The core of the call benchmark, shared by the Google Benchmark program
// (native, with libhyphen beside it) and the small call_timing program that
// also builds with -m32, where neither libbenchmark nor libhyphen exists.
//
// It holds:
// - the texts: German prose from fortunes-de in Latin-1, repeated to size;
// - one whole hyphenate call, made as Director makes it: a scripting
//   instance of the simulated host, its interface object from frame/, and
//   Call with a record of the text, '+' and the pattern file path;
// - the parts of a call (trie build, text walk, trie release), timed one by
//   one on the same engine functions that the call runs;
// - the peak module heap of one call, beside what its text needs plus the
//   trie;
// - the timing loop: std::chrono::steady_clock, the fastest of N
//   repetitions.
//
// Limits: one thread; every call uses the minimums 2 and 2 and the hyphen
// character '+'. The simulated host keeps every result value until it goes,
// so a RepeatedCall makes its CallSite anew once the results hold enough
// bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/pattern_trie.h"
#include "frame/host/host_status.h"
#include "frame/host/interface_object.h"
#include "tests/host/simulated_host.h"

namespace syllabix::bench {

// The four text lengths of the benchmark.
inline constexpr std::size_t textLengths[] = {10, 1024, 100 * 1024, 10 * 1024 * 1024};

// Every file NAME.u8 of the fortunes-de directory but the ASCII art, in the
// order of their names, in Latin-1; a character beyond Latin-1 becomes '?'.
// Empty when the directory holds no such file.
std::string readProse(const std::string& fortunesDirectory);

// The prose repeated and cut to exactly length bytes.
std::string proseOfLength(const std::string& prose, std::size_t length);

// Writes the built-in set as a pattern file, one pattern a line, LF.
bool writeBuiltinPatternFile(const std::string& path);

// A pattern file path in the temporary directory, unique to this process.
std::string temporaryPatternFilePath(const char* program);

// The settings of every measured call: '+', minimums 2 and 2.
void useBenchmarkSettings();

// One scripting instance of a simulated host with its interface object, and
// a call record for one text and pattern file path (empty: the built-in
// set). The text value is made once, when the site is made.
class CallSite {
 public:
  CallSite(const std::string& text, const std::string& patternFilePath);
  ~CallSite();
  CallSite(const CallSite&) = delete;
  CallSite& operator=(const CallSite&) = delete;

  // One hyphenate call through Call; the host's status.
  HostStatus call();
  // The result value of the last call: its text, or empty when it is none.
  std::string resultText() const;
  // Gives back the interface object and the instance; the destructor does
  // it when it has not been done.
  void close();
  // What the module left with the host; see SimulatedHost::problems. Empty
  // after close() when the module cleaned up.
  std::vector<std::string> problems() const;
  std::size_t textLength() const { return textLength_; }

 private:
  struct Host;
  std::unique_ptr<Host> host_;
  std::size_t textLength_;
};

// Calls one text over and over: the site is made anew, outside the timed
// call, whenever the results kept by its host pass resultBytesKept.
class RepeatedCall {
 public:
  RepeatedCall(const std::string& text, const std::string& patternFilePath);
  // One call, timed alone; seconds, or a negative number when the call did
  // not answer statusOk.
  double timedCall();

 private:
  const std::string& text_;
  std::string patternFilePath_;
  std::unique_ptr<CallSite> site_;
  std::size_t keptBytes_ = 0;
};

inline constexpr std::size_t resultBytesKept = 64 * 1024 * 1024;

// One build and one release of the trie from the source, each timed; for a
// pattern file the build includes opening it and the release closing it.
struct TrieTimes {
  double buildSeconds;
  double releaseSeconds;
  bool built;
};
TrieTimes timeTrieBuildAndRelease(const std::string& patternFilePath);

// A trie of the built-in set and the output room of a call on this text, so
// that the walk alone can be timed.
class TextWalk {
 public:
  explicit TextWalk(const std::string& text);
  ~TextWalk();
  TextWalk(const TextWalk&) = delete;
  TextWalk& operator=(const TextWalk&) = delete;
  bool ready() const { return trie_ != nullptr; }
  // One walk of the whole text; seconds.
  double timedWalk();

 private:
  const std::string& text_;
  PatternTrie* trie_;
  std::vector<char> output_;
  std::vector<char> frame_;
};

// The module heap of one call, and what it may take: 2 x length + 1 for the
// output, length + 1 for the text, length + 3 for the word frame, the
// trie's bytes (every block the built trie holds), and for a text long
// enough for the automaton over the trie (automatonPaysFor) the peak of its
// build: its windows and its queue, the rows being the trie's own nodes.
struct CallHeap {
  std::size_t peakBytes;
  std::size_t textBytes;
  std::size_t trieBytes;
  std::size_t automatonBytes;
  std::size_t budgetBytes() const { return textBytes + trieBytes + automatonBytes; }
};
CallHeap measureCallHeap(const std::string& text, const std::string& patternFilePath);

// Every block of the module heap the built trie holds.
std::size_t trieHeapBytes(const std::string& patternFilePath);

// The peak of the module heap while the automaton over a built trie is
// built for a text of textBytes, past the trie; 0 when that text takes none.
std::size_t automatonHeapBytes(const std::string& patternFilePath, std::size_t textBytes);

// The timing loop. One repetition runs once() until at least
// minimumSeconds have passed (once at least) and gives the mean of the
// seconds its runs measured. once() returns the seconds it measured, which
// may leave out work it did untimed, or a negative number when it failed,
// which ends the repetition with -1.
template <typename Once>
double meanOfRepetition(double minimumSeconds, Once&& once) {
  const auto start = std::chrono::steady_clock::now();
  double measured = 0;
  long runs = 0;
  do {
    const double seconds = once();
    if (seconds < 0) return -1;
    measured += seconds;
    ++runs;
  } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < minimumSeconds);
  return measured / static_cast<double>(runs);
}

// The fastest of the repetitions so far: the least disturbed on a busy
// machine. Stays failed once a repetition failed.
struct Fastest {
  double seconds = 0;
  bool measured = false;
  bool failed = false;
  void add(double mean) {
    if (mean < 0) failed = true;
    if (!failed && (!measured || mean < seconds)) seconds = mean;
    measured = true;
  }
};

// Seconds since start.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace syllabix::bench
