// The call benchmark without libbenchmark and libhyphen, so that it builds
// with -m32 too: whole hyphenate calls through Call with the simulated host
// on the four prose texts, with the built-in set and with the same set as a
// pattern file; the trie build, text walk and trie release alone; the peak
// module heap of each call beside its budget.
//
//   call_timing [--repetitions N] [--json FILE]   the measurements (10 repetitions)
// Beside the times: the minor page faults per call over 1,000 calls of 1 KB
// (getrusage), the memory a call takes from the system again and again.
//
//   call_timing --check                           the calls give the text hyphenated, nothing left behind
//   call_timing --one-call LENGTH builtin|file    one call, nothing else timed (for callgrind)
//   call_timing --write-text LENGTH FILE          the prose of that length, Latin-1, into FILE
//
// Every figure is the fastest of the repetitions, which run interleaved so
// that a busy machine disturbs every measurement alike. The JSON has the
// shape of Google Benchmark's, one "_min" entry per measurement, so that
// tools/performance_page.py reads both alike.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "bench/call_benchmark_core.h"
#include "engine/alphabet.h"

namespace {

using namespace syllabix;
using namespace syllabix::bench;

struct Measurement {
  std::string name;
  std::size_t textBytes;
  std::function<double()> once;
  Fastest fastest;
  CallHeap heap{};
  bool hasHeap = false;
  double faultsPerCall = -1;
};

constexpr int faultCountedCalls = 1000;

// Minor page faults per call over faultCountedCalls calls of this text,
// after one call that sets the heap up; negative where getrusage is missing.
double minorFaultsPerCall(const std::string& text, const std::string& patternFilePath) {
#if defined(_WIN32)
  (void)text;
  (void)patternFilePath;
  return -1;
#else
  RepeatedCall call(text, patternFilePath);
  if (call.timedCall() < 0) return -1;
  rusage before{};
  rusage after{};
  getrusage(RUSAGE_SELF, &before);
  for (int i = 0; i < faultCountedCalls; ++i) {
    if (call.timedCall() < 0) return -1;
  }
  getrusage(RUSAGE_SELF, &after);
  return static_cast<double>(after.ru_minflt - before.ru_minflt) / faultCountedCalls;
#endif
}

// The text again once every '+' that stands right before a letter is
// taken out, and how many there were; false when the output is not the
// text with breaks.
bool isTextWithBreaks(const std::string& text, const std::string& output, std::size_t& breaks) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (j < text.size() && output[i] == text[j]) {
      ++j;
    } else if (output[i] == '+' && j > 0 && j < text.size() && isWordChar(static_cast<unsigned char>(text[j])) &&
               isWordChar(static_cast<unsigned char>(text[j - 1]))) {
      ++breaks;
    } else {
      return false;
    }
  }
  return j == text.size();
}

int check(const std::string& prose, const std::string& patternFilePath) {
  int failures = 0;
  for (std::size_t length : textLengths) {
    if (length > 100 * 1024) continue;
    const std::string text = proseOfLength(prose, length);
    for (const std::string& path : {std::string(), patternFilePath}) {
      const char* source = path.empty() ? "built-in set" : "pattern file";
      std::vector<std::string> problems;
      std::string output;
      HostStatus status;
      {
        CallSite site(text, path);
        useBenchmarkSettings();
        status = site.call();
        output = site.resultText();
        site.close();
        problems = site.problems();
        for (const std::string& problem : problems) std::fprintf(stderr, "call_timing: %s\n", problem.c_str());
      }
      std::size_t breaks = 0;
      const bool hyphenated = isTextWithBreaks(text, output, breaks) && (length < 1024 || breaks > 0);
      if (status != statusOk || !hyphenated || !problems.empty()) {
        std::fprintf(stderr, "call_timing: %zu bytes, %s: status 0x%08X, %s, %zu problems with the host\n", length,
                     source, static_cast<unsigned>(status), hyphenated ? "hyphenated" : "NOT the text hyphenated",
                     problems.size());
        ++failures;
      } else {
        std::fprintf(stderr, "call_timing: %zu bytes, %s: %zu breaks\n", length, source, breaks);
      }
    }
  }
  return failures == 0 ? 0 : 1;
}

void writeJson(std::FILE* out, const std::vector<Measurement>& measurements, int repetitions) {
  std::fprintf(out, "{\n  \"context\": {\"bits\": %zu, \"repetitions\": %d, \"program\": \"call_timing\"},\n",
               sizeof(void*) * 8, repetitions);
  std::fprintf(out, "  \"benchmarks\": [\n");
  for (std::size_t i = 0; i < measurements.size(); ++i) {
    const Measurement& m = measurements[i];
    std::fprintf(out,
                 "    {\"name\": \"%s_min\", \"run_name\": \"%s\", \"aggregate_name\": \"min\", "
                 "\"real_time\": %.1f, \"time_unit\": \"ns\", \"textBytes\": %zu",
                 m.name.c_str(), m.name.c_str(), m.fastest.seconds * 1e9, m.textBytes);
    if (m.hasHeap) {
      std::fprintf(out, ", \"peakHeapBytes\": %zu, \"heapBudgetBytes\": %zu, \"trieBytes\": %zu, \"automatonBytes\": %zu",
                   m.heap.peakBytes, m.heap.budgetBytes(), m.heap.trieBytes, m.heap.automatonBytes);
    }
    if (m.faultsPerCall >= 0) std::fprintf(out, ", \"minorFaultsPerCall\": %.2f", m.faultsPerCall);
    std::fprintf(out, "}%s\n", i + 1 < measurements.size() ? "," : "");
  }
  std::fprintf(out, "  ]\n}\n");
}

int measure(const std::string& prose, const std::string& patternFilePath, int repetitions, const char* jsonPath) {
  std::vector<std::string> texts;
  for (std::size_t length : textLengths) texts.push_back(proseOfLength(prose, length));

  std::vector<std::unique_ptr<RepeatedCall>> calls;
  std::vector<std::unique_ptr<TextWalk>> walks;
  std::vector<Measurement> measurements;
  for (const std::string& text : texts) {
    for (const std::string& path : {std::string(), patternFilePath}) {
      calls.push_back(std::make_unique<RepeatedCall>(text, path));
      RepeatedCall* call = calls.back().get();
      Measurement m{"ours/call/" + std::string(path.empty() ? "builtin/" : "file/") + std::to_string(text.size()),
                    text.size(), [call] { return call->timedCall(); }, {}, measureCallHeap(text, path), true};
      measurements.push_back(std::move(m));
    }
  }
  for (const std::string& path : {std::string(), patternFilePath}) {
    const std::string source = path.empty() ? "builtin" : "file";
    measurements.push_back({"ours/parts/trie_build/" + source, 0,
                            [path] {
                              const TrieTimes t = timeTrieBuildAndRelease(path);
                              return t.built ? t.buildSeconds : -1;
                            },
                            {}});
    measurements.push_back({"ours/parts/trie_release/" + source, 0,
                            [path] {
                              const TrieTimes t = timeTrieBuildAndRelease(path);
                              return t.built ? t.releaseSeconds : -1;
                            },
                            {}});
  }
  for (const std::string& text : texts) {
    walks.push_back(std::make_unique<TextWalk>(text));
    TextWalk* walk = walks.back().get();
    if (!walk->ready()) {
      std::fprintf(stderr, "call_timing: cannot build the built-in trie\n");
      return 1;
    }
    measurements.push_back(
        {"ours/parts/text_walk/" + std::to_string(text.size()), text.size(), [walk] { return walk->timedWalk(); }, {}});
  }

  for (Measurement& m : measurements) {
    if (m.hasHeap && m.textBytes == 1024) {
      const bool fromFile = m.name.find("/file/") != std::string::npos;
      m.faultsPerCall = minorFaultsPerCall(proseOfLength(prose, m.textBytes), fromFile ? patternFilePath : std::string());
    }
  }

  constexpr double minimumSeconds = 0.05;
  for (int r = 0; r < repetitions; ++r) {
    for (Measurement& m : measurements) m.fastest.add(meanOfRepetition(minimumSeconds, m.once));
  }
  int failed = 0;
  for (const Measurement& m : measurements) {
    if (m.fastest.failed) {
      std::fprintf(stderr, "call_timing: %s failed\n", m.name.c_str());
      ++failed;
    }
  }
  if (failed > 0) return 1;

  std::printf("%zu-bit, fastest of %d:\n", sizeof(void*) * 8, repetitions);
  for (const Measurement& m : measurements) {
    std::printf("  %-32s %12.1f us", m.name.c_str(), m.fastest.seconds * 1e6);
    if (m.hasHeap) std::printf("   heap %zu of %zu bytes", m.heap.peakBytes, m.heap.budgetBytes());
    if (m.faultsPerCall >= 0) std::printf("   %.2f minor faults a call", m.faultsPerCall);
    std::printf("\n");
  }
  if (jsonPath != nullptr) {
    std::FILE* out = std::fopen(jsonPath, "w");
    if (out == nullptr) {
      std::fprintf(stderr, "call_timing: cannot write %s\n", jsonPath);
      return 1;
    }
    writeJson(out, measurements, repetitions);
    if (std::fclose(out) != 0) return 1;
  }
  return 0;
}

// Kept out of line, so that a profiler can count this call alone.
[[gnu::noinline]] HostStatus countedCall(CallSite& site) { return site.call(); }

int oneCall(const std::string& prose, const std::string& patternFilePath, std::size_t length, bool fromFile) {
  const std::string text = proseOfLength(prose, length);
  CallSite site(text, fromFile ? patternFilePath : std::string());
  useBenchmarkSettings();
  const HostStatus status = countedCall(site);
  if (status != statusOk) {
    std::fprintf(stderr, "call_timing: the call answered 0x%08X\n", static_cast<unsigned>(status));
    return 1;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: call_timing [--repetitions N] [--json FILE]\n"
               "       call_timing --check\n"
               "       call_timing --one-call LENGTH builtin|file\n"
               "       call_timing --write-text LENGTH FILE\n");
  return 2;
}

// Removes the pattern file when the program ends.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() { std::remove(path.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 10;
  const char* jsonPath = nullptr;
  bool checkOnly = false;
  long oneCallLength = -1;
  bool oneCallFromFile = false;
  long textLength = -1;
  const char* textPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--repetitions" && i + 1 < argc) {
      repetitions = std::atoi(argv[++i]);
      if (repetitions < 1) return usage();
    } else if (argument == "--json" && i + 1 < argc) {
      jsonPath = argv[++i];
    } else if (argument == "--check") {
      checkOnly = true;
    } else if (argument == "--write-text" && i + 2 < argc) {
      textLength = std::atol(argv[++i]);
      textPath = argv[++i];
      if (textLength < 1) return usage();
    } else if (argument == "--one-call" && i + 2 < argc) {
      oneCallLength = std::atol(argv[++i]);
      const std::string source = argv[++i];
      if (oneCallLength < 1 || (source != "builtin" && source != "file")) return usage();
      oneCallFromFile = source == "file";
    } else {
      return usage();
    }
  }

  const std::string prose = readProse(SYLLABIX_FORTUNES_DIR);
  if (prose.empty()) {
    std::fprintf(stderr, "call_timing: no prose in %s (Debian package fortunes-de)\n", SYLLABIX_FORTUNES_DIR);
    return 1;
  }
  if (textPath != nullptr) {
    const std::string text = proseOfLength(prose, static_cast<std::size_t>(textLength));
    std::FILE* out = std::fopen(textPath, "wb");
    const bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
      std::fprintf(stderr, "call_timing: cannot write %s\n", textPath);
      return 1;
    }
    return 0;
  }
  TemporaryFile patterns{temporaryPatternFilePath("call_timing")};
  if (!writeBuiltinPatternFile(patterns.path)) {
    std::fprintf(stderr, "call_timing: cannot write %s\n", patterns.path.c_str());
    return 1;
  }
  if (checkOnly) return check(prose, patterns.path);
  if (oneCallLength > 0) return oneCall(prose, patterns.path, static_cast<std::size_t>(oneCallLength), oneCallFromFile);
  return measure(prose, patterns.path, repetitions, jsonPath);
}
