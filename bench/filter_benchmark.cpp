// The tool's filters on 10 MB of German prose from fortunes-de, beside
// libhyphen doing the same work, in one run:
//   libhyphen                 hnj_hyphen_load, every word hyphenated into one
//                             output text with '+', hnj_hyphen_free
//   text/latin-1              the trie built, the text filter over reads of
//                             64 KiB from memory, '+', to /dev/null
//   text/utf-8                the same in UTF-8
//   text/latin-1 &shy;        the text filter writing the string "&shy;"
//   stream/file, stream/pipe  the text filter in UTF-8 on read(2) of a file,
//                             and of a pipe that another thread fills (reads
//                             then come short, and each one is flushed)
//   html/latin-1, html/utf-8  --html on the same prose wrapped in paragraphs
//                             (<p>, with & < > as references), "&shy;"
// Each figure is the fastest of the repetitions, which run interleaved, so
// that a busy machine disturbs every side alike. The program prints the
// throughputs in prose bytes per second and the two ratios against their
// targets: every text and stream case at least 3 times libhyphen's
// throughput, and --html at least two thirds of the text filter's in the
// same encoding. It exits 3 when a target is missed.
//
//   filter_benchmark [repetitions]      default 5
//   filter_benchmark --check-only       the outputs agree, nothing timed
//
// Before anything is timed every side runs once: the text filter's output
// must be libhyphen's, in both encodings and from every source; "&shy;"
// must stand where '+' does; the page with its hyphens deleted must be the
// page, and its text that of the text filter.
#include <hyphen.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/call_benchmark_core.h"
#include "cli/html_filter.h"
#include "cli/hyphenation_run.h"
#include "cli/text_filter.h"
#include "engine/alphabet.h"
#include "scripting/module_state.h"

namespace {

using namespace syllabix;
using namespace syllabix::cli;
using Clock = std::chrono::steady_clock;

constexpr std::size_t textLength = 10 * 1024 * 1024;

std::string latin1ToUtf8(const std::string& latin1) {
  std::string utf8;
  utf8.reserve(latin1.size() + latin1.size() / 16);
  for (char c : latin1) {
    char encoded[2];
    utf8.append(encoded,
                static_cast<std::size_t>(appendLatin1AsUtf8(encoded, static_cast<unsigned char>(c)) - encoded));
  }
  return utf8;
}

// The prose as a page: each fortune (they end at a line "%") a paragraph.
std::string asPage(const std::string& prose) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Fortunes</title></head>\n"
                     "<body>\n<p>";
  for (std::size_t p = 0; p < prose.size(); ++p) {
    const char c = prose[p];
    if (c == '%' && (p == 0 || prose[p - 1] == '\n') && (p + 1 == prose.size() || prose[p + 1] == '\n')) {
      page += "</p>\n<p>";
      ++p;
    } else if (c == '&') {
      page += "&amp;";
    } else if (c == '<') {
      page += "&lt;";
    } else if (c == '>') {
      page += "&gt;";
    } else {
      page += c;
    }
  }
  return page + "</p>\n</body></html>\n";
}

// libhyphen on the whole Latin-1 text: every word in lower case, its breaks
// written as '+', the separators copied; the output the filter gives.
bool libhyphenRun(const std::string& text, std::string* kept) {
  HyphenDict* dict = hnj_hyphen_load(SYLLABIX_HYPHEN_DICTIONARY);
  if (dict == nullptr) return false;
  std::vector<char> output(2 * text.size() + 1);
  std::vector<char> word(text.size() + 1);
  std::vector<char> hyphens(text.size() + 5);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t out = 0;
  for (std::size_t p = 0; p < text.size();) {
    if (!isWordChar(bytes[p])) {
      output[out++] = text[p++];
      continue;
    }
    std::size_t k = 0;
    while (p + k < text.size() && isWordChar(bytes[p + k])) {
      word[k] = static_cast<char>(foldCase(bytes[p + k]));
      ++k;
    }
    word[k] = '\0';
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dict, word.data(), static_cast<int>(k), hyphens.data(), nullptr, &rep, &pos, &cut);
    for (std::size_t i = 0; i < k; ++i) {
      if (i > 0 && (hyphens[i - 1] & 1) != 0) output[out++] = '+';
      output[out++] = text[p + i];
    }
    p += k;
  }
  if (kept != nullptr) kept->assign(output.data(), out);
  hnj_hyphen_free(dict);
  return true;
}

// Where a filter writes: /dev/null when timed, or a temporary file that is
// read back.
class Sink {
 public:
  explicit Sink(bool keep) : file_(keep ? std::tmpfile() : std::fopen("/dev/null", "wb")) {}
  ~Sink() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE* file() const { return file_; }
  std::string contents() const {
    std::string all;
    std::rewind(file_);
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) all.append(chunk, got);
    return all;
  }

 private:
  std::FILE* file_;
};

enum class Input { memory, file, pipe };

struct FilterCase {
  const char* name;
  TextFilterFunction filter;
  TextEncoding encoding;
  Input input;
  const std::string* text;
  std::string hyphen;  // empty: '+' through the engine
};

// One whole run of the tool's work: the trie, then the filter over the
// input. False when anything fails.
bool filterRun(const FilterCase& c, const std::string& filePath, std::string* kept) {
  hyphenationSettings.hyphenChar = '+';
  hyphenationSettings.leftMin = 2;
  hyphenationSettings.rightMin = 2;
  HyphenationRun run(longestFilteredWord);
  if (run.start("") != RunStart::ready) return false;
  Sink sink(kept != nullptr);
  if (sink.file() == nullptr) return false;
  const FilterLimits limits;
  int status = 1;
  if (c.input == Input::memory) {
    MemorySource source(c.text->data(), c.text->size());
    status = c.filter(run, c.encoding, source, "the text", sink.file(), limits, c.hyphen);
  } else if (c.input == Input::file) {
    std::FILE* file = std::fopen(filePath.c_str(), "rb");
    if (file == nullptr) return false;
    DescriptorSource source(fileno(file));
    status = c.filter(run, c.encoding, source, "the file", sink.file(), limits, c.hyphen);
    std::fclose(file);
  } else {
    int ends[2];
    if (pipe(ends) != 0) return false;
    const std::string& text = *c.text;
    std::thread writer([&] {
      for (std::size_t p = 0; p < text.size();) {
        const ssize_t put = write(ends[1], text.data() + p, std::min<std::size_t>(text.size() - p, 16 * 1024));
        if (put <= 0) break;
        p += static_cast<std::size_t>(put);
      }
      close(ends[1]);
    });
    DescriptorSource source(ends[0]);
    status = c.filter(run, c.encoding, source, "the pipe", sink.file(), limits, c.hyphen);
    writer.join();
    close(ends[0]);
  }
  if (kept != nullptr) *kept = sink.contents();
  return status == 0;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  std::string result;
  for (std::size_t p = 0;;) {
    const std::size_t found = text.find(from, p);
    result.append(text, p, found == std::string::npos ? std::string::npos : found - p);
    if (found == std::string::npos) return result;
    result += to;
    p = found + from.size();
  }
}

// The text of a page of asPage: the markup between the paragraphs and the
// three references turned back.
std::string pageText(const std::string& page) {
  std::string text = page.substr(page.find("<p>") + 3);
  text = text.substr(0, text.rfind("</p>"));
  text = replaced(text, "</p>\n<p>", "%\n");
  return replaced(replaced(replaced(text, "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
}

// The Latin-1 text with no break in a run without white space that holds
// "@", "://" or "www.", as --html writes it.
std::string withLinksWhole(const std::string& hyphenated) {
  std::string result;
  for (std::size_t p = 0; p < hyphenated.size();) {
    const auto isSpace = [](char c) { return std::strchr(" \t\n\r\f\xA0", c) != nullptr && c != '\0'; };
    std::size_t end = p;
    while (end < hyphenated.size() && !isSpace(hyphenated[end])) ++end;
    std::string run = hyphenated.substr(p, end - p);
    const std::string plain = replaced(run, "+", "");
    std::string lowered = plain;
    for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    const bool link = plain.find('@') != std::string::npos || plain.find("://") != std::string::npos ||
                      lowered.find("www.") != std::string::npos;
    result += link ? plain : run;
    if (end < hyphenated.size()) result += hyphenated[end];
    p = end + 1;
  }
  return result;
}

bool agree(const char* what, const std::string& ours, const std::string& expected) {
  if (ours == expected) return true;
  std::size_t at = 0;
  while (at < ours.size() && at < expected.size() && ours[at] == expected[at]) ++at;
  const std::size_t from = at > 40 ? at - 40 : 0;
  std::fprintf(stderr, "filter_benchmark: %s differs at byte %zu:\n  ours     \"%s\"\n  expected \"%s\"\n", what, at,
               ours.substr(from, 80).c_str(), expected.substr(from, 80).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool checkOnly = false;
  int repetitions = 5;
  if (argc == 2 && std::strcmp(argv[1], "--check-only") == 0) {
    checkOnly = true;
  } else if (argc == 2) {
    repetitions = std::max(1, std::atoi(argv[1]));
  } else if (argc > 2) {
    std::fprintf(stderr, "usage: filter_benchmark [repetitions | --check-only]\n");
    return 2;
  }
  const std::string prose = bench::readProse(SYLLABIX_FORTUNES_DIR);
  if (prose.empty()) {
    std::fprintf(stderr, "filter_benchmark: no prose in %s (Debian package fortunes-de)\n", SYLLABIX_FORTUNES_DIR);
    return 1;
  }
  const std::string latin1 = bench::proseOfLength(prose, textLength);
  const std::string utf8 = latin1ToUtf8(latin1);
  const std::string page = asPage(latin1);
  const std::string utf8Page = latin1ToUtf8(page);
  const std::string filePath = bench::temporaryPatternFilePath("filter_benchmark") + ".txt";
  {
    std::FILE* file = std::fopen(filePath.c_str(), "wb");
    if (file == nullptr || std::fwrite(utf8.data(), 1, utf8.size(), file) != utf8.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "filter_benchmark: cannot write %s\n", filePath.c_str());
      return 1;
    }
  }
  struct Removed {
    const std::string& path;
    ~Removed() { std::remove(path.c_str()); }
  } removed{filePath};

  const std::vector<FilterCase> cases = {
      {"text/latin-1", filterText, TextEncoding::latin1, Input::memory, &latin1, ""},
      {"text/utf-8", filterText, TextEncoding::utf8, Input::memory, &utf8, ""},
      {"text/latin-1 &shy;", filterText, TextEncoding::latin1, Input::memory, &latin1, "&shy;"},
      {"stream/file", filterText, TextEncoding::utf8, Input::file, &utf8, ""},
      {"stream/pipe", filterText, TextEncoding::utf8, Input::pipe, &utf8, ""},
      {"html/latin-1", filterHtml, TextEncoding::latin1, Input::memory, &page, "&shy;"},
      {"html/utf-8", filterHtml, TextEncoding::utf8, Input::memory, &utf8Page, "&shy;"},
  };

  // Every side once, compared.
  std::string expected;
  if (!libhyphenRun(latin1, &expected)) {
    std::fprintf(stderr, "filter_benchmark: cannot load %s\n", SYLLABIX_HYPHEN_DICTIONARY);
    return 1;
  }
  const std::string expectedUtf8 = latin1ToUtf8(expected);
  const std::string expectedPage = withLinksWhole(expected);
  const std::string expectedUtf8Page = latin1ToUtf8(expectedPage);
  bool same = true;
  for (const FilterCase& c : cases) {
    std::string ours;
    if (!filterRun(c, filePath, &ours)) {
      std::fprintf(stderr, "filter_benchmark: %s failed\n", c.name);
      return 1;
    }
    const bool isUtf8 = c.encoding == TextEncoding::utf8;
    if (c.filter == filterText) {
      const std::string hyphenated = c.hyphen.empty() ? ours : replaced(ours, c.hyphen, "+");
      same = agree(c.name, hyphenated, isUtf8 ? expectedUtf8 : expected) && same;
    } else {
      same = agree(c.name, replaced(ours, "&shy;", ""), *c.text) && same;
      same = agree(c.name, pageText(replaced(ours, "&shy;", "+")), isUtf8 ? expectedUtf8Page : expectedPage) && same;
    }
  }
  if (!same) return 1;
  if (checkOnly) return 0;

  std::vector<bench::Fastest> fastest(cases.size() + 1);
  for (int r = 0; r < repetitions; ++r) {
    for (std::size_t k = 0; k <= cases.size(); ++k) {
      const auto start = Clock::now();
      const bool ran = k == 0 ? libhyphenRun(latin1, nullptr) : filterRun(cases[k - 1], filePath, nullptr);
      fastest[k].add(ran ? bench::secondsSince(start) : -1);
    }
  }
  for (const bench::Fastest& f : fastest) {
    if (f.failed) {
      std::fprintf(stderr, "filter_benchmark: a run failed\n");
      return 1;
    }
  }

  const double megabytes = static_cast<double>(latin1.size()) / 1e6;
  const double theirs = fastest[0].seconds;
  std::printf("%zu bytes of prose (%zu in UTF-8, the page %zu), fastest of %d\n", latin1.size(), utf8.size(),
              page.size(), repetitions);
  std::printf("  %-20s %8.1f ms  %7.1f MB/s\n", "libhyphen", theirs * 1e3, megabytes / theirs);
  bool missed = false;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const double ours = fastest[k + 1].seconds;
    std::printf("  %-20s %8.1f ms  %7.1f MB/s  %5.2fx libhyphen", cases[k].name, ours * 1e3, megabytes / ours,
                theirs / ours);
    if (cases[k].filter == filterText) {
      const bool met = theirs / ours >= 3;
      missed = missed || !met;
      std::printf("  (target at least 3x: %s)\n", met ? "met" : "MISSED");
    } else {
      // Beside the text filter in the same encoding, on the same prose.
      const double text = fastest[cases[k].encoding == TextEncoding::utf8 ? 2 : 1].seconds;
      const bool met = text / ours >= 2.0 / 3.0;
      missed = missed || !met;
      std::printf("  %.2f of the text filter's (target at least 0.67: %s)\n", text / ours, met ? "met" : "MISSED");
    }
  }
  return missed ? 3 : 0;
}
