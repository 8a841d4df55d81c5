// The cost of a large pattern set: every hyphenate call with a pattern file
// builds its trie again, so with the reformed 1996 set (hyph-de-1996.tex,
// imported) that build is the price of each call. Beside it, the built-in
// set's build and libhyphen's load of Debian's hyph_de_DE.dic, which an
// office suite does once.
//   ours/build_trie/imported_1996   buildCallTrie(file) + freeTrie
//   ours/build_trie/builtin         buildCallTrie(nullptr) + freeTrie
//   libhyphen/load/hyph_de_DE       hnj_hyphen_load + hnj_hyphen_free
// The 1996 trie's nodes and bytes are reported as counters. Then the import
// of a dictionary with one line of N letters beside the pattern set, where
// the count of patterns not closed under substrings once took the cube of
// N, and libhyphen's load of the same dictionary:
//   ours/import/long_line/N         importPatternSet of the dictionary
//   libhyphen/load/long_line/N      hnj_hyphen_load + hnj_hyphen_free
//
// With a word list (one word a line, UTF-8 or Latin-1) first comes the walk
// of a set with its own letters beside the built-in set's, in ns per letter
// of the list's lines as one text, median of 11 interleaved rounds: TeX's
// de-1996 table (library/sets/) by the automaton over its trie and by the
// trie, and the built-in set by its automaton; the same word by word
// (findBreaks, the library's call per word); then the builds of de-1996's
// trie and automaton, apart and over the trie, and whole calls of growing
// size with and without the automaton. Every walk must write the trie's
// bytes.
//
//   large_set_benchmark HYPH_DE_1996_TEX HYPH_DE_DE_DIC [WORD_LIST] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "library/patterns/pattern_import.h"
#include "engine/alphabet.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "engine/text_walk.h"
#include "engine/word_hyphenation.h"
#include "library/sets/named_sets.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"

namespace {

using namespace syllabix;
using namespace syllabix::library;

// Written once by main before any benchmark runs.
std::string importedPath;
std::string dictionaryPath;

void buildImported1996(benchmark::State& state) {
  PatternTrie* last = nullptr;
  std::uint32_t patterns = 0;
  for (auto _ : state) {
    const TrieBuild built = buildCallTrie(importedPath.c_str(), moduleSink());
    PatternTrie* trie = built.trie;
    patterns = built.patternCount;
    if (trie == nullptr) {
      state.SkipWithError("cannot build the imported set's trie");
      break;
    }
    benchmark::DoNotOptimize(trie);
    freeTrie(last);
    last = trie;
  }
  if (last != nullptr) {
    state.counters["patterns"] = patterns;
    state.counters["nodes"] = last->nodeCount;
    state.counters["wide"] = last->width == NodeWidth::wide ? 1 : 0;
    state.counters["nodeBytes"] = static_cast<double>(last->nodeBytes());
    state.counters["recordBytes"] = static_cast<double>(last->recordBytes());
  }
  freeTrie(last);
}

void buildBuiltin(benchmark::State& state) {
  for (auto _ : state) {
    PatternTrie* trie = buildCallTrie(nullptr, moduleSink()).trie;
    benchmark::DoNotOptimize(trie);
    freeTrie(trie);
  }
}

void loadDictionary(benchmark::State& state) {
  for (auto _ : state) {
    HyphenDict* dictionary = hnj_hyphen_load(dictionaryPath.c_str());
    if (dictionary == nullptr) {
      state.SkipWithError("hnj_hyphen_load failed");
      return;
    }
    benchmark::DoNotOptimize(dictionary);
    hnj_hyphen_free(dictionary);
  }
}

// A dictionary of 2,000 short patterns and one line of letters letters, a
// letter that none of them holds: no pattern inside the line ends the count
// early.
std::string longLineDictionary(std::size_t letters) {
  std::string dictionary = "ISO8859-1\n";
  for (int i = 0; i < 2000; ++i) {
    dictionary += static_cast<char>('a' + i % 20);
    dictionary += '1';
    dictionary += static_cast<char>('a' + i / 20 % 20);
    dictionary += static_cast<char>('a' + i / 400 % 20);
    dictionary += '\n';
  }
  const std::string line(letters, 'z');
  return dictionary + line.substr(0, letters / 2) + "1" + line.substr(letters / 2) + "\n";
}

void importLongLine(benchmark::State& state) {
  const std::string dictionary = longLineDictionary(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ImportedPatternSet imported = importPatternSet(dictionary);
    benchmark::DoNotOptimize(imported.patterns.data());
  }
}

void loadLongLine(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("syllabix-long-line-" + std::to_string(getpid()) + ".dic")).string();
  std::ofstream(path, std::ios::binary) << longLineDictionary(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    HyphenDict* dictionary = hnj_hyphen_load(path.c_str());
    if (dictionary == nullptr) {
      state.SkipWithError("hnj_hyphen_load failed");
      break;
    }
    benchmark::DoNotOptimize(dictionary);
    hnj_hyphen_free(dictionary);
  }
  std::remove(path.c_str());
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The median of each part's times over rounds, the parts run in turn.
std::vector<double> interleavedMedians(int rounds, const std::vector<std::function<double()>>& parts) {
  std::vector<std::vector<double>> times(parts.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < parts.size(); ++k) times[k].push_back(parts[k]());
  }
  std::vector<double> medians;
  for (std::vector<double>& partTimes : times) {
    std::sort(partTimes.begin(), partTimes.end());
    medians.push_back(partTimes[partTimes.size() / 2]);
  }
  return medians;
}

// The lines of a word list as one Latin-1 text, a line feed after each.
std::string listText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::string text;
  while (std::getline(file, line)) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto lead = static_cast<unsigned char>(line[i]);
      if ((lead == 0xC2 || lead == 0xC3) && i + 1 < line.size()) {
        text += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(line[++i]) & 0x3F));
      } else {
        text += static_cast<char>(lead);
      }
    }
    text += '\n';
  }
  return text;
}

// One set for the walks: its trie, a second trie with the automaton over
// its nodes (the tool's form), and the automaton built apart (the
// library's).
struct WalkedSet {
  const char* name;
  PatternTrie* trie = nullptr;
  PatternTrie* converted = nullptr;
  PatternAutomaton* over = nullptr;
  PatternAutomaton* apart = nullptr;
};

TrieBuild buildSet(const char* const* table) {
  return table != nullptr ? buildTableTrie(table, Alphabet::ownLetters, moduleSink())
                          : buildCallTrie(nullptr, moduleSink());
}

bool prepare(WalkedSet& set, const char* const* table) {
  set.trie = buildSet(table).trie;
  set.converted = buildSet(table).trie;
  if (set.trie == nullptr || set.converted == nullptr) return false;
  set.over = buildAutomatonOverTrie(*set.converted).automaton;
  set.apart = buildAutomaton(*set.trie).automaton;
  return set.over != nullptr && set.apart != nullptr;
}

void release(WalkedSet& set) {
  freeAutomaton(set.apart);
  freeAutomaton(set.over);
  freeTrie(set.converted);
  freeTrie(set.trie);
}

// The walks of a set with its own letters beside the built-in set's; false
// when a walk writes other bytes than the trie.
bool compareWalks(const char* listPath) {
  const library::PatternTable de1996Table = library::namedSetTable(*library::findNamedSet("de-1996"));
  const std::string text = listText(listPath);
  std::size_t letters = 0;
  for (char c : text) letters += c != '\n' ? 1 : 0;
  WalkedSet own{"de-1996"};
  WalkedSet builtin{"builtin"};
  if (text.empty() || !prepare(own, de1996Table.slots.data()) || !prepare(builtin, nullptr)) {
    std::fprintf(stderr, "large_set_benchmark: no words in %s, or no automaton\n", listPath);
    release(own);
    release(builtin);
    return false;
  }
  const WordStyle style{'+', {2, 2}};
  std::vector<char> frame(text.size() + 3);
  std::vector<char> expected(2 * text.size() + 1);
  std::vector<char> written(2 * text.size() + 1);
  const auto trieWalk = [&](const WalkedSet& set, std::vector<char>& room) {
    const auto start = Clock::now();
    OutputText output{room.data(), 0};
    hyphenateWords(output, *set.trie, text.data(), text.size(), frame.data(), text.size(), style, moduleSink());
    return secondsSince(start);
  };
  const auto automatonWalk = [&](const WalkedSet& set, const PatternAutomaton& automaton) {
    const auto start = Clock::now();
    OutputText output{written.data(), 0};
    hyphenateTextWithAutomaton(output, automaton, text.data(), text.size(), set.trie->letters.isLetter, text.size(),
                               style);
    return secondsSince(start);
  };
  // Word by word, as the library's call on each word: the flags of the
  // framed word.
  std::vector<std::size_t> starts;
  std::string framed;
  for (std::size_t p = 0, end = 0; p < text.size(); p = end + 1) {
    end = text.find('\n', p);
    starts.push_back(framed.size());
    framed += "." + text.substr(p, end - p) + ".";
    framed += '\0';
  }
  std::vector<unsigned char> flags(text.size() + 3);
  const auto wordsByTrie = [&](const WalkedSet& set) {
    const auto start = Clock::now();
    for (std::size_t first : starts) {
      const auto* word = reinterpret_cast<const unsigned char*>(&framed[first]);
      findBreaks(*set.trie, word, std::strlen(&framed[first]), style.minimums, flags.data());
    }
    return secondsSince(start);
  };
  const auto wordsByAutomaton = [&](const PatternAutomaton& automaton) {
    const auto start = Clock::now();
    for (std::size_t first : starts) {
      const auto* word = reinterpret_cast<const unsigned char*>(&framed[first]);
      findBreaksWithAutomaton(automaton, word, std::strlen(&framed[first]), style.minimums, flags.data());
    }
    return secondsSince(start);
  };
  bool same = true;
  for (WalkedSet* set : {&own, &builtin}) {
    trieWalk(*set, expected);
    for (const PatternAutomaton* automaton : {set->over, set->apart}) {
      automatonWalk(*set, *automaton);
      same = same && std::strcmp(expected.data(), written.data()) == 0;
    }
  }
  const int rounds = 11;
  const std::vector<double> times = interleavedMedians(rounds, {
      [&] { return automatonWalk(own, *own.over); },
      [&] { return automatonWalk(own, *own.apart); },
      [&] { return trieWalk(own, expected); },
      [&] { return automatonWalk(builtin, *builtin.over); },
      [&] { return trieWalk(builtin, expected); },
      [&] { return wordsByAutomaton(*own.apart); },
      [&] { return wordsByTrie(own); },
      [&] { return wordsByAutomaton(*builtin.apart); },
  });
  const double perLetter = 1e9 / static_cast<double>(letters);
  std::printf("walks of %s, %zu letters, median of %d interleaved rounds; the walks write the trie's bytes: %s\n",
              listPath, letters, rounds, same ? "yes" : "NO");
  std::printf("  text  de-1996 automaton over the trie %.2f ns/letter (apart %.2f), trie %.2f: %.2fx the trie; "
              "built-in automaton %.2f, trie %.2f: de-1996 takes %.2fx the built-in's automaton time\n",
              times[0] * perLetter, times[1] * perLetter, times[2] * perLetter, times[2] / times[0],
              times[3] * perLetter, times[4] * perLetter, times[0] / times[3]);
  std::printf("  words de-1996 automaton %.2f ns/letter, trie %.2f: %.2fx the trie; built-in automaton %.2f: "
              "de-1996 takes %.2fx\n",
              times[5] * perLetter, times[6] * perLetter, times[6] / times[5], times[7] * perLetter,
              times[5] / times[7]);
  const std::vector<double> builds = interleavedMedians(rounds, {
      [&] {
        const auto start = Clock::now();
        freeTrie(buildSet(de1996Table.slots.data()).trie);
        return secondsSince(start);
      },
      [&] {
        const auto start = Clock::now();
        freeAutomaton(buildAutomaton(*own.trie).automaton);
        return secondsSince(start);
      },
      [&] {
        PatternTrie* trie = buildSet(de1996Table.slots.data()).trie;
        const auto start = Clock::now();
        freeAutomaton(buildAutomatonOverTrie(*trie).automaton);
        const double seconds = secondsSince(start);
        freeTrie(trie);
        return seconds;
      },
  });
  std::printf("  builds of de-1996 (%u nodes; the built-in set's are automaton_benchmark's): trie %.0f us, "
              "automaton apart %.0f us, over the trie %.0f us\n\n",
              own.trie->nodeCount, builds[0] * 1e6, builds[1] * 1e6, builds[2] * 1e6);
  // Whole calls of the tool's form on the list's first bytes: the trie
  // built, the text walked, everything given back; with the automaton over
  // the trie, as automatonForText builds it from enough bytes on.
  std::printf("  whole calls with de-1996 (trie, walk, release), median of %d rounds:\n", rounds);
  for (std::size_t kilobytes : {16, 32, 64, 128, 256, 1024}) {
    const std::string part = text.substr(0, kilobytes * 1024);
    const auto call = [&](bool withAutomaton) {
      const auto start = Clock::now();
      PatternTrie* trie = buildSet(de1996Table.slots.data()).trie;
      PatternAutomaton* automaton = withAutomaton ? buildAutomatonOverTrie(*trie).automaton : nullptr;
      OutputText output{written.data(), 0};
      hyphenateWords(output, *trie, part.data(), part.size(), frame.data(), part.size(), style, moduleSink(),
                     automaton);
      freeAutomaton(automaton);
      freeTrie(trie);
      return secondsSince(start);
    };
    const std::vector<double> calls =
        interleavedMedians(rounds, {[&] { return call(false); }, [&] { return call(true); }});
    std::printf("    %4zu KB: trie %8.0f us, trie and automaton %8.0f us: %.2fx\n", kilobytes, calls[0] * 1e6,
                calls[1] * 1e6, calls[0] / calls[1]);
  }
  release(own);
  release(builtin);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: large_set_benchmark HYPH_DE_1996_TEX HYPH_DE_DE_DIC [benchmark flags]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream tex;
  tex << in.rdbuf();
  ImportedPatternSet imported = importPatternSet(tex.str());
  if (!in || !imported.error.empty() || imported.patterns.empty()) {
    std::fprintf(stderr, "large_set_benchmark: cannot import %s %s\n", argv[1], imported.error.c_str());
    return 1;
  }
  importedPath = (std::filesystem::temp_directory_path() /
                  ("syllabix-large-set-" + std::to_string(getpid()) + ".pat")).string();
  std::ofstream(importedPath, std::ios::binary) << patternFileText(imported.patterns);
  dictionaryPath = argv[2];
  hyphenationSettings = {'+', {}, 2, 2};
  // A word list before the benchmark flags.
  int benchmarkFrom = 2;
  if (argc > 3 && std::strncmp(argv[3], "--", 2) != 0) {
    if (!compareWalks(argv[3])) return 1;
    benchmarkFrom = 3;
  }

  benchmark::RegisterBenchmark("ours/build_trie/imported_1996", buildImported1996)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ours/build_trie/builtin", buildBuiltin)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("libhyphen/load/hyph_de_DE", loadDictionary)->Unit(benchmark::kMillisecond);
  for (int letters : {10000, 20000, 100000}) {
    benchmark::RegisterBenchmark("ours/import/long_line", importLongLine)->Arg(letters)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("libhyphen/load/long_line", loadLongLine)->Arg(letters)->Unit(benchmark::kMillisecond);
  }
  int benchmarkArgc = argc - benchmarkFrom;
  argv[benchmarkFrom] = argv[0];
  benchmark::Initialize(&benchmarkArgc, argv + benchmarkFrom);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(importedPath.c_str());
  return 0;
}
