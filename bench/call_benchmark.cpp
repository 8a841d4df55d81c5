// The whole hyphenate call beside libhyphen doing the same work from
// scratch, on prose from fortunes-de of 10 B, 1 KB, 100 KB and 10 MB, in one
// run:
//   ours/call/builtin/LENGTH        Call through the simulated host, built-in set
//   ours/call/file/LENGTH           the same with the set as a pattern file
//   libhyphen/call/LENGTH           hnj_hyphen_load, every word hyphenated into
//                                   the output text, hnj_hyphen_free
//   ours/parts/trie_build/SOURCE    buildTrie (and the file's opening)
//   ours/parts/text_walk/LENGTH     hyphenateWords over the text
//   ours/parts/trie_release/SOURCE  freeTrie (and the file's closing)
//   libhyphen/parts/load, libhyphen/parts/hyphenate/LENGTH, libhyphen/parts/free
// The set and the walk each length takes are printed first. The calls
// carry the peak module heap of one call and its budget (what the
// text needs, the trie, and for a long text the automaton's build) as
// counters. The libhyphen dictionary is the
// built-in set prepared by substrings.pl at build time; the pattern file is
// the built-in set written out by this program.
//
//   call_benchmark [Google Benchmark flags]
//   call_benchmark --check-only               both sides agree, up to 100 KB
//   call_benchmark --one-call libhyphen LENGTH  one libhyphen call alone (for callgrind)
//
// Times are manual: each iteration times its own call with steady_clock, so
// that remaking the simulated host (which keeps every result value) stays
// out of the figures. libhyphen gets each word in lower case, as its
// dictionary is, and both sides break with '+' between at least two letters
// on either side; before anything is timed both must give the same output
// for every text.
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/call_benchmark_core.h"
#include "bench/libhyphen_text.h"
#include "engine/alphabet.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "scripting/module_state.h"

namespace {

using namespace syllabix;
using namespace syllabix::bench;
using Clock = std::chrono::steady_clock;

// Written once by main before any benchmark runs.
std::map<std::size_t, std::string> texts;
std::string patternFilePath;
std::map<std::string, CallHeap> callHeaps;  // by benchmark name
const char* const dictionaryPath = SYLLABIX_HYPHEN_DICTIONARY;

// libhyphen from scratch on one text: the dictionary loaded, the output and
// the word buffers taken, every word hyphenated, everything freed. The
// output goes to kept when one is given. False when the dictionary cannot
// be loaded.
[[gnu::noinline]] bool libhyphenCall(const std::string& text, std::string* kept) {
  HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
  if (dict == nullptr) return false;
  auto* output = static_cast<char*>(std::malloc(2 * text.size() + 1));
  auto* word = static_cast<char*>(std::malloc(text.size() + 1));
  auto* hyphens = static_cast<char*>(std::malloc(text.size() + 5));
  const bool room = output != nullptr && word != nullptr && hyphens != nullptr;
  if (room) {
    const std::size_t length = hyphenateWithLibhyphen(dict, text, output, word, hyphens);
    if (kept != nullptr) kept->assign(output, length);
  }
  std::free(hyphens);
  std::free(word);
  std::free(output);
  hnj_hyphen_free(dict);
  return room;
}

std::string sourceName(const std::string& path) { return path.empty() ? "builtin" : "file"; }

void reportText(benchmark::State& state, std::size_t length) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
  state.counters["textBytes"] = static_cast<double>(length);
}

void ourCall(benchmark::State& state, std::size_t length, std::string path) {
  const std::string& text = texts.at(length);
  RepeatedCall call(text, path);
  for (auto _ : state) {
    const double seconds = call.timedCall();
    if (seconds < 0) {
      state.SkipWithError("the call did not answer statusOk");
      break;
    }
    state.SetIterationTime(seconds);
  }
  reportText(state, length);
  const CallHeap& heap = callHeaps.at("ours/call/" + sourceName(path) + "/" + std::to_string(length));
  state.counters["peakHeapBytes"] = static_cast<double>(heap.peakBytes);
  state.counters["heapBudgetBytes"] = static_cast<double>(heap.budgetBytes());
  state.counters["trieBytes"] = static_cast<double>(heap.trieBytes);
  state.counters["automatonBytes"] = static_cast<double>(heap.automatonBytes);
}

void theirCall(benchmark::State& state, std::size_t length) {
  const std::string& text = texts.at(length);
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!libhyphenCall(text, nullptr)) {
      state.SkipWithError("cannot load the libhyphen dictionary");
      break;
    }
    state.SetIterationTime(secondsSince(start));
  }
  reportText(state, length);
}

void ourTrieBuild(benchmark::State& state, std::string path, bool release) {
  for (auto _ : state) {
    const TrieTimes times = timeTrieBuildAndRelease(path);
    if (!times.built) {
      state.SkipWithError("cannot build the trie");
      break;
    }
    state.SetIterationTime(release ? times.releaseSeconds : times.buildSeconds);
  }
}

void ourTextWalk(benchmark::State& state, std::size_t length) {
  TextWalk walk(texts.at(length));
  if (!walk.ready()) {
    state.SkipWithError("cannot build the built-in trie");
    return;
  }
  for (auto _ : state) state.SetIterationTime(walk.timedWalk());
  reportText(state, length);
}

void theirLoadOrFree(benchmark::State& state, bool free) {
  for (auto _ : state) {
    const auto start = Clock::now();
    HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
    const auto loaded = Clock::now();
    if (dict == nullptr) {
      state.SkipWithError("cannot load the libhyphen dictionary");
      break;
    }
    hnj_hyphen_free(dict);
    state.SetIterationTime(free ? secondsSince(loaded) : std::chrono::duration<double>(loaded - start).count());
  }
}

void theirHyphenation(benchmark::State& state, std::size_t length) {
  const std::string& text = texts.at(length);
  HyphenDict* dict = hnj_hyphen_load(dictionaryPath);
  if (dict == nullptr) {
    state.SkipWithError("cannot load the libhyphen dictionary");
    return;
  }
  std::vector<char> output(2 * length + 1);
  std::vector<char> word(length + 1);
  std::vector<char> hyphens(length + 5);
  for (auto _ : state) {
    const auto start = Clock::now();
    hyphenateWithLibhyphen(dict, text, output.data(), word.data(), hyphens.data());
    state.SetIterationTime(secondsSince(start));
  }
  hnj_hyphen_free(dict);
  reportText(state, length);
}

// Both sides give the same output for every text up to the given length,
// and our call gives the same from the built-in set and the pattern file.
bool sidesAgree(std::size_t longest) {
  bool agree = true;
  for (const auto& [length, text] : texts) {
    if (length > longest) continue;
    std::string theirs;
    if (!libhyphenCall(text, &theirs)) {
      std::fprintf(stderr, "call_benchmark: cannot load %s\n", dictionaryPath);
      return false;
    }
    for (const std::string& path : {std::string(), patternFilePath}) {
      std::string ours;
      HostStatus status;
      {
        CallSite site(text, path);
        useBenchmarkSettings();
        status = site.call();
        ours = site.resultText();
      }
      if (status != statusOk || ours != theirs) {
        std::size_t at = 0;
        while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
        const std::size_t from = at > 30 ? at - 30 : 0;
        std::fprintf(stderr, "call_benchmark: %zu bytes, %s: status 0x%08X; from byte %zu ours \"%s\", libhyphen \"%s\"\n",
                     length, sourceName(path).c_str(), static_cast<unsigned>(status), from,
                     ours.substr(from, 60).c_str(), theirs.substr(from, 60).c_str());
        agree = false;
      }
    }
    if (agree) std::fprintf(stderr, "call_benchmark: %zu bytes: both sides agree\n", length);
  }
  return agree;
}

struct TemporaryFile {
  std::string path;
  ~TemporaryFile() { std::remove(path.c_str()); }
};

// The set and the walk each length takes, as the call chooses it.
void describeWalks() {
  PatternTrie* trie = buildCallTrie(nullptr, silentSink).trie;
  if (trie == nullptr) return;
  std::printf("set: the built-in set, %u trie nodes, and the same as a pattern file; walk:", trie->nodeCount);
  for (std::size_t length : textLengths) {
    std::printf(" %zu B %s;", length, automatonPaysFor(*trie, length) ? "the automaton over the trie" : "the trie");
  }
  std::printf("\n");
  freeTrie(trie);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool checkOnly = false;
  long oneCallLength = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-only") == 0) {
      checkOnly = true;
    } else if (std::strcmp(argv[i], "--one-call") == 0 && i + 2 < argc && std::strcmp(argv[i + 1], "libhyphen") == 0) {
      oneCallLength = std::atol(argv[i + 2]);
      i += 2;
      if (oneCallLength < 1) return 2;
    } else {
      std::fprintf(stderr, "call_benchmark: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  const std::string prose = readProse(SYLLABIX_FORTUNES_DIR);
  if (prose.empty()) {
    std::fprintf(stderr, "call_benchmark: no prose in %s (Debian package fortunes-de)\n", SYLLABIX_FORTUNES_DIR);
    return 1;
  }
  if (oneCallLength > 0) {
    return libhyphenCall(proseOfLength(prose, static_cast<std::size_t>(oneCallLength)), nullptr) ? 0 : 1;
  }
  TemporaryFile patterns{temporaryPatternFilePath("call_benchmark")};
  patternFilePath = patterns.path;
  if (!writeBuiltinPatternFile(patternFilePath)) {
    std::fprintf(stderr, "call_benchmark: cannot write %s\n", patternFilePath.c_str());
    return 1;
  }
  for (std::size_t length : textLengths) texts[length] = proseOfLength(prose, length);
  if (!sidesAgree(checkOnly ? 100 * 1024 : textLengths[std::size(textLengths) - 1])) return 1;
  if (checkOnly) return 0;
  describeWalks();

  // With repetitions, "min" is the least disturbed run of each on a busy
  // machine; tools/run_call_benchmark.sh takes its ratios from it.
  const auto fastest = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
  const auto timed = [&](benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
  };
  for (std::size_t length : textLengths) {
    const std::string size = std::to_string(length);
    for (const std::string& path : {std::string(), patternFilePath}) {
      const std::string name = "ours/call/" + sourceName(path) + "/" + size;
      callHeaps[name] = measureCallHeap(texts.at(length), path);
      timed(benchmark::RegisterBenchmark(name.c_str(), ourCall, length, path));
    }
    timed(benchmark::RegisterBenchmark(("libhyphen/call/" + size).c_str(), theirCall, length));
  }
  for (const std::string& path : {std::string(), patternFilePath}) {
    timed(benchmark::RegisterBenchmark(("ours/parts/trie_build/" + sourceName(path)).c_str(), ourTrieBuild, path, false));
    // A release is timed after an untimed build: a fixed count keeps the
    // run short.
    timed(benchmark::RegisterBenchmark(("ours/parts/trie_release/" + sourceName(path)).c_str(), ourTrieBuild, path, true)
              ->Iterations(200));
  }
  timed(benchmark::RegisterBenchmark("libhyphen/parts/load", theirLoadOrFree, false));
  timed(benchmark::RegisterBenchmark("libhyphen/parts/free", theirLoadOrFree, true)->Iterations(100));
  for (std::size_t length : textLengths) {
    const std::string size = std::to_string(length);
    timed(benchmark::RegisterBenchmark(("ours/parts/text_walk/" + size).c_str(), ourTextWalk, length));
    timed(benchmark::RegisterBenchmark(("libhyphen/parts/hyphenate/" + size).c_str(), theirHyphenation, length));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
