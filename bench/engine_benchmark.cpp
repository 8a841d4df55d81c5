// The engine beside libhyphen, on the built-in pattern set and the ogerman
// word list, in one run:
//   ours/build_and_release_trie     buildCallTrie(nullptr) + freeTrie
//   libhyphen/load_and_free         hnj_hyphen_load + hnj_hyphen_free
//   ours/hyphenate_word_list        hyphenateWord on every framed word
//   libhyphen/hyphenate_word_list   hnj_hyphen_hyphenate2 on every word
//   ours/find_breaks_word_list      findBreaks on every framed word
//   ours/hyphenate_word_list/de_1996_design  hyphenateWord with TeX's de-1996
//   ours/hyphenate_word_list/de_1996_own     set, over the 31 symbols and over
//                                   its own letters (63-slot nodes)
//   ours/nested_patterns_long_word  hyphenateWord on 65,536 letters under
//                                   1,022 nested patterns (the worst case)
// The libhyphen dictionary is the built-in set prepared by substrings.pl at
// build time. Before anything is timed, both sides hyphenate every word once
// and must find the same breaks at the same places; the program fails with
// the first differing words otherwise.
//
//   engine_benchmark [Google Benchmark flags]
//   engine_benchmark --check-only      the comparison alone
//
// Both sides do the same work: libhyphen gets each word in lower case (its
// dictionary is), and its minimums of 2 (LEFTHYPHENMIN, RIGHTHYPHENMIN in
// the dictionary) leave at least two letters on each side of a break, as
// leftMin = rightMin = 2 do here. libhyphen writes only its break vector;
// the engine writes the hyphenated word as well.
//
// Limits: words are the list's lines that are made of word letters alone
// once turned into Latin-1; every other line is left out.
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/sets/named_sets.h"
#include "engine/alphabet.h"
#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "engine/word_hyphenation.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"

namespace {

using namespace syllabix;

// Every word twice, in the same layout:
//   framedWords:     . W o r t . \0 . ...   what hyphenateWord reads
//   lowercaseWords:  . w o r t . \0 . ...   letters from +1, what libhyphen reads
struct WordList {
  std::vector<char> framedWords;
  std::vector<char> lowercaseWords;
  std::vector<std::size_t> starts;  // of each ".word."
  std::vector<int> letterCounts;
  std::int64_t letterTotal = 0;
  int longestWord = 0;
};

// Written once by main before any benchmark runs; read by the benchmarks.
WordList words;
std::int64_t breakTotal = 0;
int dictionaryPatterns = 0;

// One UTF-8 line in Latin-1, or false when it holds a character beyond
// Latin-1 or is not UTF-8.
bool toLatin1(std::string_view utf8, std::string& latin1) {
  latin1.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      latin1 += static_cast<char>(lead);
      continue;
    }
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 == utf8.size()) return false;
    auto trail = static_cast<unsigned char>(utf8[++i]);
    if ((trail & 0xC0) != 0x80) return false;
    latin1 += static_cast<char>(((lead & 0x1F) << 6) | (trail & 0x3F));
  }
  return true;
}

bool readWordList(const char* path, WordList& list) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string line;
  std::string word;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || !toLatin1(line, word)) continue;
    bool lettersOnly = true;
    for (char c : word) lettersOnly = lettersOnly && isWordChar(static_cast<unsigned char>(c)) != 0;
    if (!lettersOnly) continue;
    list.starts.push_back(list.framedWords.size());
    list.framedWords.push_back('.');
    list.lowercaseWords.push_back('.');
    for (char c : word) {
      list.framedWords.push_back(c);
      list.lowercaseWords.push_back(static_cast<char>(foldCase(static_cast<unsigned char>(c))));
    }
    for (std::vector<char>* framed : {&list.framedWords, &list.lowercaseWords}) {
      framed->push_back('.');
      framed->push_back('\0');
    }
    const int letters = static_cast<int>(word.size());
    list.letterCounts.push_back(letters);
    list.letterTotal += letters;
    if (letters > list.longestWord) list.longestWord = letters;
  }
  return !list.starts.empty();
}

// Patterns in a libhyphen dictionary: its lines after the encoding, without
// the option lines.
int countDictionaryPatterns(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  int patterns = 0;
  if (!std::getline(file, line)) return 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '%' || line.rfind("LEFTHYPHENMIN", 0) == 0 ||
        line.rfind("RIGHTHYPHENMIN", 0) == 0) {
      continue;
    }
    ++patterns;
  }
  return patterns;
}

// The call's own setup: buildCallTrie with no pattern file.
PatternTrie* buildBuiltinTrie() { return buildCallTrie(nullptr, moduleSink()).trie; }

// Room for the longest word hyphenated, and for libhyphen's vector.
std::size_t outputRoom() { return 2 * static_cast<std::size_t>(words.longestWord) + 8; }

// Letters before each break, as the engine places them: the count of
// letters written before each hyphen character.
void engineBreaks(const PatternTrie& trie, const char* framedWord, std::vector<char>& room,
                  std::vector<int>& breaks) {
  OutputText output{room.data(), 0};
  hyphenateWord(output, trie, framedWord, wordStyleOf(hyphenationSettings), moduleSink());
  breaks.clear();
  int letters = 0;
  for (std::size_t i = 0; i < output.length; ++i) {
    if (output.bytes[i] == hyphenationSettings.hyphenChar) {
      breaks.push_back(letters);
    } else {
      ++letters;
    }
  }
}

// The same from libhyphen: hyphens[k] odd is a break after letter k + 1.
bool libhyphenBreaks(HyphenDict* dict, const char* word, int letters, std::vector<char>& hyphens,
                     std::vector<int>& breaks) {
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  hnj_hyphen_hyphenate2(dict, word, letters, hyphens.data(), nullptr, &rep, &pos, &cut);
  if (rep != nullptr) {
    // Only a non-standard pattern fills these; the built-in set has none.
    for (int k = 0; k < letters; ++k) std::free(rep[k]);
    std::free(rep);
    std::free(pos);
    std::free(cut);
    return false;
  }
  breaks.clear();
  for (int k = 0; k + 1 < letters; ++k) {
    if ((hyphens[k] & 1) != 0) breaks.push_back(k + 1);
  }
  return true;
}

std::string withBreaks(const char* letters, int count, const std::vector<int>& breaks) {
  std::string shown;
  std::size_t next = 0;
  for (int k = 0; k < count; ++k) {
    if (next < breaks.size() && breaks[next] == k) {
      shown += '-';
      ++next;
    }
    shown += letters[k];
  }
  return shown;
}

// Both sides on every word: the same breaks, or false with the first
// differing words shown. Sets breakTotal.
bool sidesAgree(const char* dictionaryPath) {
  PatternTrie* trie = buildBuiltinTrie();
  HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
  if (trie == nullptr || dict == nullptr) {
    std::fprintf(stderr, "engine_benchmark: cannot %s\n",
                 trie == nullptr ? "build the built-in trie" : "load the libhyphen dictionary");
    freeTrie(trie);
    if (dict != nullptr) hnj_hyphen_free(dict);
    return false;
  }
  std::vector<char> room(outputRoom());
  std::vector<char> hyphens(outputRoom());
  std::vector<int> ours;
  std::vector<int> theirs;
  std::int64_t ourTotal = 0;
  std::int64_t theirTotal = 0;
  int differing = 0;
  bool standardOnly = true;
  for (std::size_t i = 0; i < words.starts.size(); ++i) {
    const std::size_t start = words.starts[i];
    const int letters = words.letterCounts[i];
    engineBreaks(*trie, &words.framedWords[start], room, ours);
    standardOnly = libhyphenBreaks(dict, &words.lowercaseWords[start + 1], letters, hyphens, theirs) &&
                   standardOnly;
    ourTotal += static_cast<std::int64_t>(ours.size());
    theirTotal += static_cast<std::int64_t>(theirs.size());
    if (ours != theirs && ++differing <= 10) {
      const char* shown = &words.framedWords[start + 1];
      std::fprintf(stderr, "engine_benchmark: ours %s, libhyphen %s\n", withBreaks(shown, letters, ours).c_str(),
                   withBreaks(shown, letters, theirs).c_str());
    }
  }
  const bool minimumsTwo = dict->lhmin == 2 && dict->rhmin == 2;
  freeTrie(trie);
  hnj_hyphen_free(dict);

  std::fprintf(stderr, "engine_benchmark: %zu words, %lld letters; breaks: ours %lld, libhyphen %lld\n",
               words.starts.size(), static_cast<long long>(words.letterTotal), static_cast<long long>(ourTotal),
               static_cast<long long>(theirTotal));
  if (!minimumsTwo) std::fprintf(stderr, "engine_benchmark: the dictionary does not set both minimums to 2\n");
  if (!standardOnly) std::fprintf(stderr, "engine_benchmark: libhyphen used a non-standard pattern\n");
  if (differing > 0 || ourTotal != theirTotal) {
    std::fprintf(stderr, "engine_benchmark: FAILED, the two sides differ on %d words\n", differing);
  }
  breakTotal = ourTotal;
  return minimumsTwo && standardOnly && differing == 0 && ourTotal == theirTotal;
}

void buildAndReleaseTrie(benchmark::State& state) {
  for (auto _ : state) {
    PatternTrie* trie = buildBuiltinTrie();
    benchmark::DoNotOptimize(trie);
    freeTrie(trie);
  }
  PatternTrie* trie = buildBuiltinTrie();
  if (trie == nullptr) {
    state.SkipWithError("cannot build the built-in trie");
    return;
  }
  state.counters["nodes"] = trie->nodeCount;
  state.counters["records"] = trie->recordCount;
  state.counters["nodeBytes"] = static_cast<double>(trie->nodeBytes());
  state.counters["recordBytes"] = static_cast<double>(trie->recordBytes());
  freeTrie(trie);
}

// The worst case of nested patterns: a1, aa1, ... up to 1,022 letters (a
// file of 525 KB), and one word of 65,536 letters, the longest a call holds.
// Every start of the word matches a pattern at every depth, each raising one
// gap.
constexpr int nestedPatternCount = 1022;
constexpr std::size_t nestedWordLetters = 65536;

void hyphenateUnderNestedPatterns(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "syllabix_nested_patterns.txt").string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (int k = 1; k <= nestedPatternCount; ++k) file << std::string(static_cast<std::size_t>(k), 'a') << "1\n";
  }
  TrieBuild call = buildCallTrie(path.c_str(), moduleSink());
  std::filesystem::remove(path);
  if (call.trie == nullptr) {
    state.SkipWithError("cannot build the nested patterns' trie");
    return;
  }
  const std::string framed = "." + std::string(nestedWordLetters, 'a') + ".";
  std::vector<char> room(2 * nestedWordLetters + 1);
  OutputText output{room.data(), 0};
  for (auto _ : state) {
    output.length = 0;
    hyphenateWord(output, *call.trie, framed.c_str(), wordStyleOf(hyphenationSettings), moduleSink());
    benchmark::ClobberMemory();
  }
  state.counters["records"] = call.trie->recordCount;
  state.counters["letters"] = static_cast<double>(nestedWordLetters);
  freeTrie(call.trie);
}

void libhyphenLoadAndFree(benchmark::State& state, const char* dictionaryPath) {
  for (auto _ : state) {
    HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
    if (dict == nullptr) {
      state.SkipWithError("cannot load the libhyphen dictionary");
      break;
    }
    benchmark::DoNotOptimize(dict);
    hnj_hyphen_free(dict);
  }
  state.counters["patterns"] = dictionaryPatterns;
}

void reportWordList(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * words.letterTotal);
  state.counters["words"] = static_cast<double>(words.starts.size());
  state.counters["letters"] = static_cast<double>(words.letterTotal);
  state.counters["breaks"] = static_cast<double>(breakTotal);
}

void hyphenateWordList(benchmark::State& state) {
  PatternTrie* trie = buildBuiltinTrie();
  if (trie == nullptr) {
    state.SkipWithError("cannot build the built-in trie");
    return;
  }
  std::vector<char> room(outputRoom());
  OutputText output{room.data(), 0};
  const std::size_t count = words.starts.size();
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      output.length = 0;
      hyphenateWord(output, *trie, &words.framedWords[words.starts[i]], wordStyleOf(hyphenationSettings), moduleSink());
    }
    benchmark::ClobberMemory();
  }
  freeTrie(trie);
  reportWordList(state);
}

void findBreaksWordList(benchmark::State& state) {
  PatternTrie* trie = buildBuiltinTrie();
  if (trie == nullptr) {
    state.SkipWithError("cannot build the built-in trie");
    return;
  }
  std::vector<unsigned char> breaks(outputRoom());
  const std::size_t count = words.starts.size();
  const Minimums minimums{hyphenationSettings.leftMin, hyphenationSettings.rightMin};
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto* framed = reinterpret_cast<const unsigned char*>(&words.framedWords[words.starts[i]]);
      findBreaks(*trie, framed, static_cast<std::size_t>(words.letterCounts[i]) + 2, minimums, breaks.data());
    }
    benchmark::ClobberMemory();
  }
  freeTrie(trie);
  reportWordList(state);
}

// The same set in the two trie shapes: what the wider nodes cost.
void hyphenateWordListWith(benchmark::State& state, Alphabet alphabet) {
  const library::PatternTable table = library::namedSetTable(*library::findNamedSet("de-1996"));
  const TrieBuild built = buildTableTrie(table.slots.data(), alphabet, moduleSink());
  if (built.trie == nullptr) {
    state.SkipWithError("cannot build the de-1996 trie");
    return;
  }
  std::vector<char> room(outputRoom());
  OutputText output{room.data(), 0};
  const std::size_t count = words.starts.size();
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      output.length = 0;
      hyphenateWord(output, *built.trie, &words.framedWords[words.starts[i]], wordStyleOf(hyphenationSettings),
                    moduleSink());
    }
    benchmark::ClobberMemory();
  }
  state.counters["slots"] = built.trie->slotCount;
  freeTrie(built.trie);
  reportWordList(state);
}

void libhyphenHyphenateWordList(benchmark::State& state, const char* dictionaryPath) {
  HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
  if (dict == nullptr) {
    state.SkipWithError("cannot load the libhyphen dictionary");
    return;
  }
  std::vector<char> hyphens(outputRoom());
  const std::size_t count = words.starts.size();
  // Stay empty: sidesAgree saw that no word takes a non-standard pattern.
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      hnj_hyphen_hyphenate2(dict, &words.lowercaseWords[words.starts[i] + 1], words.letterCounts[i],
                            hyphens.data(), nullptr, &rep, &pos, &cut);
    }
    benchmark::ClobberMemory();
  }
  hnj_hyphen_free(dict);
  reportWordList(state);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool checkOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-only") == 0) {
      checkOnly = true;
    } else {
      std::fprintf(stderr, "engine_benchmark: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  const char* wordListPath = SYLLABIX_WORD_LIST;
  const char* dictionaryPath = SYLLABIX_HYPHEN_DICTIONARY;
  hyphenationSettings.hyphenChar = '+';
  hyphenationSettings.leftMin = 2;
  hyphenationSettings.rightMin = 2;
  if (!readWordList(wordListPath, words)) {
    std::fprintf(stderr, "engine_benchmark: no words in %s (Debian package wogerman)\n", wordListPath);
    return 1;
  }
  dictionaryPatterns = countDictionaryPatterns(dictionaryPath);
  if (!sidesAgree(dictionaryPath)) return 1;
  if (checkOnly) return 0;

  // With repetitions, "min" is the least disturbed run of each on a busy
  // machine; tools/run_engine_benchmark.sh takes its ratios from it.
  const auto fastest = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
  benchmark::RegisterBenchmark("ours/build_and_release_trie", buildAndReleaseTrie)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("libhyphen/load_and_free", libhyphenLoadAndFree, dictionaryPath)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("ours/nested_patterns_long_word", hyphenateUnderNestedPatterns)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("ours/hyphenate_word_list", hyphenateWordList)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("libhyphen/hyphenate_word_list", libhyphenHyphenateWordList, dictionaryPath)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("ours/find_breaks_word_list", findBreaksWordList)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("ours/hyphenate_word_list/de_1996_design", hyphenateWordListWith, Alphabet::design)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("ours/hyphenate_word_list/de_1996_own", hyphenateWordListWith, Alphabet::ownLetters)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastest);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
