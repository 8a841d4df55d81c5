// The library's API beside libhyphen, and beside itself, in one run:
//   per word     every ngerman word, word by word, with a set opened once,
//                for the built-in set and for de-1996, each against
//                hnj_hyphen_hyphenate2 with a dictionary of the same
//                patterns loaded once (substrings.pl on the built-in list,
//                as the call benchmark prepares it, and on the patterns of
//                hyph-de-1996.tex): syllabix_breaks into a reused buffer
//                (C; target 10x libhyphen), PatternSet::breakFlags and
//                PatternSet::breaks into the caller's span (C++; target
//                within 10% of the C API's time), PatternSet::breaks into a
//                reused vector and into a new one. Each set's walk is
//                printed with it.
//   threads      one shared set, the whole list in each thread (C API),
//                as many threads as the CPUs this process may use
//                (sched_getaffinity), at most 8, against one thread
//   open         syllabix_open_named("builtin") + syllabix_close against
//                the plug-in's per-call build, buildCallTrie + freeTrie
// Before anything is timed, the API and libhyphen hyphenate every word and
// must find the same breaks; the program fails with the first differing
// word otherwise. Each figure is the fastest of several rounds.
//
//   library_benchmark [--check-only]
//
// Words are the list's lines made of the design's word letters alone once
// turned into Latin-1, as in engine_benchmark; both sides get them in
// Latin-1 (libhyphen in lower case, as its dictionary is), minimums 2 and 2.
#include <hyphen.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/alphabet.h"
#include "engine/pattern_sources.h"
#include "library/set_handle.h"
#include "syllabix/syllabix.h"
#include "syllabix/syllabix.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Words {
  std::vector<std::string> latin1;     // as written
  std::vector<std::string> lowercase;  // for libhyphen
  std::size_t longest = 0;
};

bool toLatin1(const std::string& utf8, std::string& latin1) {
  latin1.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      latin1 += static_cast<char>(lead);
      continue;
    }
    if ((lead & 0xE0) != 0xC0 || lead < 0xC2 || i + 1 == utf8.size()) return false;
    const auto trail = static_cast<unsigned char>(utf8[++i]);
    if ((trail & 0xC0) != 0x80) return false;
    latin1 += static_cast<char>(((lead & 0x1F) << 6) | (trail & 0x3F));
  }
  return true;
}

bool readWords(const char* path, Words& words) {
  std::ifstream file(path, std::ios::binary);
  std::string line, word;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || !toLatin1(line, word)) continue;
    bool lettersOnly = true;
    std::string lower;
    for (char c : word) {
      lettersOnly = lettersOnly && syllabix::isWordChar(static_cast<unsigned char>(c)) != 0;
      lower += static_cast<char>(syllabix::foldCase(static_cast<unsigned char>(c)));
    }
    if (!lettersOnly) continue;
    words.latin1.push_back(word);
    words.lowercase.push_back(lower);
    words.longest = std::max(words.longest, word.size());
  }
  return !words.latin1.empty();
}

// Letters before each break.
std::vector<std::size_t> libhyphenBreaks(HyphenDict* dict, const std::string& word, std::vector<char>& hyphens) {
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  const int letters = static_cast<int>(word.size());
  hnj_hyphen_hyphenate2(dict, word.c_str(), letters, hyphens.data(), nullptr, &rep, &pos, &cut);
  std::vector<std::size_t> breaks;
  for (int k = 0; k + 1 < letters; ++k) {
    if ((hyphens[k] & 1) != 0) breaks.push_back(static_cast<std::size_t>(k + 1));
  }
  return breaks;
}

bool sidesAgree(const syllabix::PatternSet& set, HyphenDict* dict, const Words& words) {
  std::vector<char> hyphens(words.longest + 5);
  for (std::size_t i = 0; i < words.latin1.size(); ++i) {
    const auto ours = set.breaks(words.latin1[i], {2, 2}, syllabix::Encoding::latin1);
    if (!ours.ok()) {
      std::fprintf(stderr, "library_benchmark: %s\n", ours.error().message.c_str());
      return false;
    }
    if (ours.value() != libhyphenBreaks(dict, words.lowercase[i], hyphens)) {
      std::fprintf(stderr, "library_benchmark: the breaks of word %zu (%s, Latin-1) differ from libhyphen's\n", i + 1,
                   words.latin1[i].c_str());
      return false;
    }
  }
  return true;
}

// The fastest of rounds runs of work, in seconds.
template <typename Work>
double fastest(int rounds, Work work) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

volatile std::size_t sink;

void cWordByWord(const syllabix_set* set, const Words& words) {
  std::vector<unsigned char> flags(words.longest + 1);
  std::size_t seen = 0;
  for (const std::string& word : words.latin1) {
    syllabix_breaks(set, word.data(), word.size(), SYLLABIX_LATIN1, 2, 2, flags.data(), flags.size());
    seen += flags[2];
  }
  sink = seen;
}

// What walks the set's words: its automaton, once a call has built it, or
// its trie.
void describeWalk(const syllabix::PatternSet& set) {
  const syllabix_set* handle = set.handle();
  const syllabix::PatternAutomaton* automaton = syllabix::library::setAutomaton(*handle, false);
  if (automaton == nullptr) {
    std::printf("  walk: the trie (%u nodes)\n", handle->trie->nodeCount);
    return;
  }
  std::printf("  walk: the automaton, %u states of %u symbols, %u-bit rows of %u entries (%s), %.1f MB\n",
              automaton->stateCount, automaton->symbolCount,
              automaton->width == syllabix::NodeWidth::narrow ? 16u : 32u, 1u << automaton->strideShift,
              automaton->rowBase == nullptr        ? "entries are state numbers"
              : automaton->windowsInRows           ? "entries are distances, windows in the rows"
              : automaton->windowBase != nullptr   ? "entries are distances, windows in one block"
                                                   : "entries are distances, windows in chunks",
              static_cast<double>(syllabix::automatonBytes(*automaton)) / 1e6);
}

// Per word, one set beside libhyphen with the same patterns. False when
// they differ or either can't be had.
bool perWord(const char* name, const char* dictionaryPath, const Words& words, bool checkOnly) {
  auto opened = syllabix::PatternSet::named(name);
  HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
  if (!opened.ok() || dict == nullptr) {
    std::fprintf(stderr, "library_benchmark: can't open %s\n", opened.ok() ? dictionaryPath : opened.error().message.c_str());
    if (dict != nullptr) hnj_hyphen_free(dict);
    return false;
  }
  const syllabix::PatternSet& set = opened.value();
  const bool agree = sidesAgree(set, dict, words);
  if (!agree || checkOnly) {
    hnj_hyphen_free(dict);
    if (agree) std::printf("%s: %zu words, the same breaks from the library and libhyphen\n", name, words.latin1.size());
    return agree;
  }
  const int rounds = 7;
  const double cApi = fastest(rounds, [&] { cWordByWord(set.handle(), words); });
  const double cppFlagSpan = fastest(rounds, [&] {
    std::vector<unsigned char> flags(words.longest + 1);
    std::size_t seen = 0;
    for (const std::string& word : words.latin1) {
      if (set.breakFlags(word, std::span<unsigned char>(flags), {2, 2}, syllabix::Encoding::latin1).ok()) seen += flags[2];
    }
    sink = seen;
  });
  const double cppSpan = fastest(rounds, [&] {
    std::vector<std::size_t> offsets(words.longest);
    std::size_t seen = 0;
    for (const std::string& word : words.latin1) {
      seen += *set.breaks(word, std::span<std::size_t>(offsets), {2, 2}, syllabix::Encoding::latin1);
    }
    sink = seen;
  });
  const double cppReused = fastest(rounds, [&] {
    std::vector<std::size_t> offsets;
    std::size_t seen = 0;
    for (const std::string& word : words.latin1) seen += *set.breaks(word, offsets, {2, 2}, syllabix::Encoding::latin1);
    sink = seen;
  });
  const double cppApi = fastest(rounds, [&] {
    std::size_t seen = 0;
    for (const std::string& word : words.latin1) seen += set.breaks(word, {2, 2}, syllabix::Encoding::latin1)->size();
    sink = seen;
  });
  std::vector<char> hyphens(words.longest + 5);
  const double libhyphen = fastest(rounds, [&] {
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    for (const std::string& word : words.lowercase) {
      hnj_hyphen_hyphenate2(dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep, &pos,
                            &cut);
    }
    sink = static_cast<std::size_t>(hyphens[0]);
  });
  hnj_hyphen_free(dict);
  const double perWordNs = 1e9 / static_cast<double>(words.latin1.size());
  std::printf("\nper word, set %s, %zu ngerman words, fastest of %d\n", name, words.latin1.size(), rounds);
  describeWalk(set);
  std::printf("  C API syllabix_breaks            %7.1f ms %6.1f ns a word  %5.2fx libhyphen (target 10)\n",
              cApi * 1e3, cApi * perWordNs, libhyphen / cApi);
  std::printf("  C++ breakFlags into a span       %7.1f ms %6.1f ns a word  %5.2fx libhyphen  %5.2fx the C API's time (target 1.10)\n",
              cppFlagSpan * 1e3, cppFlagSpan * perWordNs, libhyphen / cppFlagSpan, cppFlagSpan / cApi);
  std::printf("  C++ breaks into a span           %7.1f ms %6.1f ns a word  %5.2fx libhyphen  %5.2fx the C API's time (target 1.10)\n",
              cppSpan * 1e3, cppSpan * perWordNs, libhyphen / cppSpan, cppSpan / cApi);
  std::printf("  C++ breaks into a reused vector  %7.1f ms %6.1f ns a word  %5.2fx libhyphen  %5.2fx the C API's time\n",
              cppReused * 1e3, cppReused * perWordNs, libhyphen / cppReused, cppReused / cApi);
  std::printf("  C++ breaks into a new vector     %7.1f ms %6.1f ns a word  %5.2fx libhyphen\n", cppApi * 1e3,
              cppApi * perWordNs, libhyphen / cppApi);
  std::printf("  libhyphen hnj_hyphen_hyphenate2  %7.1f ms %6.1f ns a word\n", libhyphen * 1e3, libhyphen * perWordNs);
  return true;
}

// The CPUs this process may run on, which taskset and cgroups narrow.
int usableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&cpus);
}

}  // namespace

int main(int argc, char** argv) {
  const bool checkOnly = argc > 1 && std::strcmp(argv[1], "--check-only") == 0;
  Words words;
  if (!readWords(SYLLABIX_NGERMAN_WORDS, words)) {
    std::fprintf(stderr, "library_benchmark: no words in %s (Debian package wngerman)\n", SYLLABIX_NGERMAN_WORDS);
    return 1;
  }
  if (!perWord("builtin", SYLLABIX_HYPHEN_DICTIONARY, words, checkOnly) ||
      !perWord("de-1996", SYLLABIX_DE_1996_DICTIONARY, words, checkOnly)) {
    return 1;
  }
  if (checkOnly) return 0;
  auto opened = syllabix::PatternSet::named("builtin");
  if (!opened.ok()) {
    std::fprintf(stderr, "library_benchmark: %s\n", opened.error().message.c_str());
    return 1;
  }
  const syllabix::PatternSet& set = opened.value();

  // Threads.
  const int cpus = usableCpus();
  const int threadCount = std::max(1, std::min(8, cpus));
  const double oneThread = fastest(5, [&] { cWordByWord(set.handle(), words); });
  const double manyThreads = fastest(5, [&] {
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) threads.emplace_back([&] { cWordByWord(set.handle(), words); });
    for (std::thread& thread : threads) thread.join();
  });
  std::printf("\nthreads over one set (builtin), the whole list each, fastest of 5; %d CPUs this process may use "
              "(sched_getaffinity), %u in the machine\n",
              cpus, std::thread::hardware_concurrency());
  std::printf("  1 thread   %8.1f ms  %6.2f M words/s\n", oneThread * 1e3, words.latin1.size() / oneThread / 1e6);
  std::printf("  %d threads  %7.1f ms  %6.2f M words/s  %5.2fx one thread's throughput\n", threadCount,
              manyThreads * 1e3, threadCount * words.latin1.size() / manyThreads / 1e6,
              threadCount * oneThread / manyThreads);

  // Opening a named set against the per-call build.
  const int opens = 200;
  const double open = fastest(5, [&] {
    for (int i = 0; i < opens; ++i) {
      syllabix_set* named = nullptr;
      syllabix_open_named("builtin", &named);
      syllabix_close(named);
    }
  }) / opens;
  const double callBuild = fastest(5, [&] {
    for (int i = 0; i < opens; ++i) syllabix::freeTrie(syllabix::buildCallTrie(nullptr, syllabix::silentSink).trie);
  }) / opens;
  std::printf("\nopening the built-in set, mean of %d, fastest of 5\n", opens);
  std::printf("  syllabix_open_named + close  %7.1f us  %5.2fx the per-call build's time\n", open * 1e6,
              open / callBuild);
  std::printf("  buildCallTrie + freeTrie     %7.1f us\n", callBuild * 1e6);
  return 0;
}
