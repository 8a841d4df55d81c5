// The tool's filters on 10 MB of German prose from fortunes-de, beside
// libhyphen doing the same work, in one run:
//   libhyphen                 hnj_hyphen_load, every word hyphenated into one
//                             output text with '+', hnj_hyphen_free
//   text/latin-1              the trie built, the library's text filter given
//                             64 KiB at a time from memory, '+', to /dev/null
//   text/utf-8                the same in UTF-8
//   text/latin-1 &shy;        the text filter writing the string "&shy;"
//   capi/stream utf-8         the streaming filter of the C API on text/utf-8's
//                             work: syllabix_open_named, then the text given in
//                             pieces of 64 KiB, the output taken in 64 KiB and
//                             written to /dev/null; its target: at least 0.9 of
//                             text/utf-8's throughput
//   stream/file, stream/pipe  the tool's reading (cli/actions/filter_source.h)
//                             into the C API's streaming filter, in UTF-8, on
//                             read(2) of a file, and of a pipe that another
//                             thread fills (reads then come short, and each
//                             one is flushed)
//   html/latin-1, html/utf-8  --html on the same prose wrapped in paragraphs
//                             (<p>, with & < > as references), "&shy;"
//   html+lang/latin-1, html+lang/utf-8
//                             the same with lang="de" on each paragraph and
//                             an English code block between paragraphs
//   process/html, process/epub
//                             the built tool on the prose as a book of ten
//                             XHTML chapters: --html -f on the chapters, and
//                             --epub on a book that holds them, each to -o
// Each figure is the fastest of the repetitions, which run interleaved, so
// that a busy machine disturbs every side alike. The program prints the
// throughputs in prose bytes per second and the two ratios against their
// targets: every text and stream case at least 3 times libhyphen's
// throughput, and --html at least two thirds of the text filter's in the
// same encoding. The two processes are reported side by side, without a
// target. It exits 3 when a target is missed.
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>
#include <zip.h>

#include "bench/call_benchmark_core.h"
#include "cli/actions/filter_source.h"
#include "engine/alphabet.h"
#include "engine/pattern_sources.h"
#include "library/sets/named_sets.h"
#include "library/text/html_filter.h"
#include "library/text/text_filter.h"
#include "syllabix/syllabix.h"

namespace {

using namespace syllabix;
using namespace syllabix::library;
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

// The page of asPage with lang="de" on each paragraph and, between them, a
// block of English code that gets no break.
const std::string codeBlock = "<pre lang=\"en\"><code>Kindergarten = understanding;</code></pre>\n";

std::string asLanguagePage(const std::string& page) {
  std::string result;
  result.reserve(page.size() + page.size() / 4);
  for (std::size_t p = 0;;) {
    const std::size_t found = page.find("<p>", p);
    result.append(page, p, found == std::string::npos ? std::string::npos : found - p);
    if (found == std::string::npos) return result;
    if (found != page.find("<p>")) result += codeBlock;
    result += "<p lang=\"de\">";
    p = found + 3;
  }
}

// The prose as ten XHTML chapters in UTF-8, each fortune a paragraph.
std::vector<std::string> asChapters(const std::string& utf8Page) {
  const std::size_t first = utf8Page.find("<p>");
  const std::size_t last = utf8Page.rfind("</p>") + 4;
  const std::string body = utf8Page.substr(first, last - first);
  std::vector<std::string> chapters;
  for (std::size_t start = 0, k = 1; start < body.size(); ++k) {
    std::size_t end = k == 10 ? body.size() : body.find("</p>\n", start + body.size() / 10);
    end = end == std::string::npos ? body.size() : end + 5;
    chapters.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                       "xml:lang=\"de\" lang=\"de\"><head><title>Kapitel " + std::to_string(k) +
                       "</title></head><body>\n" + body.substr(start, end - start) + "\n</body></html>\n");
    start = end;
  }
  return chapters;
}

// A book of the chapters, as an EPUB 3 holds them.
bool writeBook(const std::string& path, const std::vector<std::string>& chapters) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) return false;
  std::string manifest;
  std::string spine;
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    const std::string id = "ch" + std::to_string(k + 1);
    manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
  }
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"EPUB/content.opf\" media-type=\"application/oebps-package+xml\"/>"
       "</rootfiles></container>"},
      {"EPUB/content.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:language>de</dc:language></metadata><manifest>" +
           manifest + "</manifest><spine>" + spine + "</spine></package>"}};
  bool added = true;
  const auto add = [&](const std::string& name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
    added = added && index >= 0;
    if (index >= 0 && name == "mimetype") zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  };
  for (const auto& [name, bytes] : entries) add(name, bytes);
  for (std::size_t k = 0; k < chapters.size(); ++k) add("EPUB/ch" + std::to_string(k + 1) + ".xhtml", chapters[k]);
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    return false;
  }
  return added;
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

enum class Way { text, html };
constexpr Way filterText = Way::text;
constexpr Way filterHtml = Way::html;

struct FilterCase {
  const char* name;
  Way filter;
  TextEncoding encoding;
  Input input;
  const std::string* text;
  std::string hyphen;  // empty: '+' through the engine
};

// A filter's output onto a stream.
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(std::FILE* out) : out_(out) {}
  bool write(const char* bytes, std::size_t count) override { return std::fwrite(bytes, 1, count, out_) == count; }
  bool flush() override { return std::fflush(out_) == 0; }

 private:
  std::FILE* out_;
};

// The library's filter of the case over the text in memory, given a block
// at a time: the trie of the built-in set built, as a run builds it.
bool libraryFilterRun(const FilterCase& c, std::FILE* out) {
  const TrieBuild built = buildNamedSetTrie(defaultNamedSet(), silentSink).build;
  if (built.trie == nullptr) return false;
  bool ran = false;
  {
    Hyphenator hyphenator(longestFilteredWord, Minimums{2, 2});
    hyphenator.useTrie(*built.trie);
    StreamSink sink(out);
    const FilterLimits limits;
    std::unique_ptr<Filter> filter;
    if (c.filter == Way::html) {
      filter = std::make_unique<HtmlFilter>(hyphenator, c.encoding, c.hyphen, PageSettings(), sink, limits);
    } else {
      filter = std::make_unique<TextFilter>(hyphenator, c.encoding, TextHyphen{'+', c.hyphen}, sink, limits);
    }
    const std::string& text = *c.text;
    for (std::size_t p = 0; p < text.size() && filter->outcome().ok(); p += limits.blockBytes) {
      filter->give(text.data() + p, std::min(limits.blockBytes, text.size() - p));
    }
    ran = hyphenator.ready() && filter->finish().ok();
  }
  freeTrie(built.trie);
  return ran;
}

// The tool's reading of the descriptor into the C API's text filter.
bool toolReadingRun(const FilterCase& c, int descriptor, std::FILE* out) {
  syllabix_set* set = nullptr;
  syllabix_filter* filter = nullptr;
  syllabix_options options;
  syllabix_options_init(&options);
  options.encoding = c.encoding == TextEncoding::utf8 ? SYLLABIX_UTF8 : SYLLABIX_LATIN1;
  const std::string hyphen = c.hyphen.empty() ? std::string("+") : c.hyphen;
  options.hyphen = hyphen.data();
  options.hyphen_length = hyphen.size();
  bool ran = syllabix_open_named("builtin", &set) == SYLLABIX_OK &&
             syllabix_filter_open(set, SYLLABIX_FILTER_TEXT, &options, &filter) == SYLLABIX_OK;
  if (ran) {
    cli::DescriptorSource source(descriptor);
    ran = cli::filterSource(filter, source, out, "the input") == 0;
  }
  syllabix_filter_close(filter);
  syllabix_close(set);
  return ran;
}

// One whole run of the work, from the trie to the last byte written.
// False when anything fails.
bool filterRun(const FilterCase& c, const std::string& filePath, std::string* kept) {
  Sink sink(kept != nullptr);
  if (sink.file() == nullptr) return false;
  bool ran = false;
  if (c.input == Input::memory) {
    ran = libraryFilterRun(c, sink.file());
  } else if (c.input == Input::file) {
    std::FILE* file = std::fopen(filePath.c_str(), "rb");
    if (file == nullptr) return false;
    ran = toolReadingRun(c, fileno(file), sink.file());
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
    ran = toolReadingRun(c, ends[0], sink.file());
    writer.join();
    close(ends[0]);
  }
  if (kept != nullptr) {
    std::fflush(sink.file());
    *kept = sink.contents();
  }
  return ran;
}

// The streaming filter of the C API over the text, as text/utf-8 does its
// work: the set opened, the text given 64 KiB at a time.
bool streamRun(const std::string& text, std::string* kept) {
  syllabix_set* set = nullptr;
  if (syllabix_open_named("builtin", &set) != SYLLABIX_OK) {
    syllabix_close(set);
    return false;
  }
  syllabix_options options;
  syllabix_options_init(&options);
  options.hyphen = "+";
  options.hyphen_length = 1;
  syllabix_filter* filter = nullptr;
  Sink sink(kept != nullptr);
  bool ran = sink.file() != nullptr &&
             syllabix_filter_open(set, SYLLABIX_FILTER_TEXT, &options, &filter) == SYLLABIX_OK;
  std::vector<char> room(64 * 1024);
  for (std::size_t start = 0; ran;) {
    const std::size_t count = std::min<std::size_t>(text.size() - start, 64 * 1024);
    const bool finish = start + count == text.size();
    const char* in = text.data() + start;
    std::size_t inLeft = count;
    int done = 0;
    for (;;) {
      char* out = room.data();
      std::size_t outLeft = room.size();
      ran = syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, finish ? 1 : 0, &done) == SYLLABIX_OK;
      const std::size_t written = room.size() - outLeft;
      ran = ran && std::fwrite(room.data(), 1, written, sink.file()) == written;
      if (!ran || (inLeft == 0 && outLeft > 0 && (!finish || done != 0))) break;
    }
    start += count;
    if (finish) break;
  }
  syllabix_filter_close(filter);
  syllabix_close(set);
  if (ran && kept != nullptr) {
    std::fflush(sink.file());
    *kept = sink.contents();
  }
  return ran;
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

  const std::string languagePage = asLanguagePage(page);
  const std::string utf8LanguagePage = latin1ToUtf8(languagePage);
  const std::vector<FilterCase> cases = {
      {"text/latin-1", filterText, TextEncoding::latin1, Input::memory, &latin1, ""},
      {"text/utf-8", filterText, TextEncoding::utf8, Input::memory, &utf8, ""},
      {"text/latin-1 &shy;", filterText, TextEncoding::latin1, Input::memory, &latin1, "&shy;"},
      {"stream/file", filterText, TextEncoding::utf8, Input::file, &utf8, ""},
      {"stream/pipe", filterText, TextEncoding::utf8, Input::pipe, &utf8, ""},
      {"html/latin-1", filterHtml, TextEncoding::latin1, Input::memory, &page, "&shy;"},
      {"html/utf-8", filterHtml, TextEncoding::utf8, Input::memory, &utf8Page, "&shy;"},
      {"html+lang/latin-1", filterHtml, TextEncoding::latin1, Input::memory, &languagePage, "&shy;"},
      {"html+lang/utf-8", filterHtml, TextEncoding::utf8, Input::memory, &utf8LanguagePage, "&shy;"},
  };

  // The book and its chapters as files, for the two processes.
  const std::string bookFolder = filePath + ".book/";
  const std::vector<std::string> chapters = asChapters(utf8Page);
  std::string chapterFiles;
  bool written = std::system(("mkdir -p '" + bookFolder + "'").c_str()) == 0 &&
                 writeBook(bookFolder + "book.epub", chapters);
  for (std::size_t k = 0; k < chapters.size() && written; ++k) {
    const std::string path = bookFolder + "ch" + std::to_string(k + 1) + ".xhtml";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    written = file != nullptr && std::fwrite(chapters[k].data(), 1, chapters[k].size(), file) == chapters[k].size();
    written = file != nullptr && std::fclose(file) == 0 && written;
    chapterFiles += " -f '" + path + "'";
  }
  struct RemovedFolder {
    const std::string& path;
    ~RemovedFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  } removedFolder{bookFolder};
  if (!written) {
    std::fprintf(stderr, "filter_benchmark: cannot write the book in %s\n", bookFolder.c_str());
    return 1;
  }
  const std::string tool = std::string("'") + SYLLABIX_CLI + "'";
  const std::string processes[2][2] = {
      {"process/html", tool + " --html -e utf-8" + chapterFiles + " -o '" + bookFolder + "out.html'"},
      {"process/epub", tool + " --epub '" + bookFolder + "book.epub' -o '" + bookFolder + "out.epub'"}};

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
    } else if (c.text == &languagePage || c.text == &utf8LanguagePage) {
      // The code blocks as they were, the paragraphs as on the plain page.
      same = agree(c.name, replaced(ours, "&shy;", ""), *c.text) && same;
      const std::string plain = replaced(replaced(ours, codeBlock, ""), "<p lang=\"de\">", "<p>");
      same = agree(c.name, pageText(replaced(plain, "&shy;", "+")), isUtf8 ? expectedUtf8Page : expectedPage) && same;
    } else {
      same = agree(c.name, replaced(ours, "&shy;", ""), *c.text) && same;
      same = agree(c.name, pageText(replaced(ours, "&shy;", "+")), isUtf8 ? expectedUtf8Page : expectedPage) && same;
    }
  }
  {
    std::string streamedText;
    if (!streamRun(utf8, &streamedText)) {
      std::fprintf(stderr, "filter_benchmark: capi/stream utf-8 failed\n");
      return 1;
    }
    same = agree("capi/stream utf-8", streamedText, expectedUtf8) && same;
  }
  for (const auto& [name, command] : processes) {
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "filter_benchmark: %s failed: %s\n", name.c_str(), command.c_str());
      return 1;
    }
  }
  if (!same) return 1;
  if (checkOnly) return 0;

  std::vector<bench::Fastest> fastest(cases.size() + 1);
  bench::Fastest processFastest[2];
  bench::Fastest streamFastest;
  for (int r = 0; r < repetitions; ++r) {
    for (std::size_t k = 0; k <= cases.size(); ++k) {
      const auto start = Clock::now();
      const bool ran = k == 0 ? libhyphenRun(latin1, nullptr) : filterRun(cases[k - 1], filePath, nullptr);
      fastest[k].add(ran ? bench::secondsSince(start) : -1);
    }
    {
      const auto start = Clock::now();
      const bool ran = streamRun(utf8, nullptr);
      streamFastest.add(ran ? bench::secondsSince(start) : -1);
    }
    for (int k = 0; k < 2; ++k) {
      const auto start = Clock::now();
      const bool ran = std::system(processes[k][1].c_str()) == 0;
      processFastest[k].add(ran ? bench::secondsSince(start) : -1);
    }
  }
  if (processFastest[0].failed || processFastest[1].failed || streamFastest.failed) {
    std::fprintf(stderr, "filter_benchmark: a process failed\n");
    return 1;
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
  {
    // Beside the tool's text filter in UTF-8 on the same prose.
    const double ours = streamFastest.seconds;
    const double text = fastest[2].seconds;
    const bool met = text / ours >= 0.9;
    missed = missed || !met;
    std::printf("  %-20s %8.1f ms  %7.1f MB/s  %5.2fx libhyphen  %.2f of text/utf-8's (target at least 0.9: %s)\n",
                "capi/stream utf-8", ours * 1e3, megabytes / ours, theirs / ours, text / ours, met ? "met" : "MISSED");
  }
  const double htmlSeconds = processFastest[0].seconds;
  const double epubSeconds = processFastest[1].seconds;
  std::printf("  %-20s %8.1f ms  %7.1f MB/s  (ten chapters, %zu bytes)\n", "process/html", htmlSeconds * 1e3,
              megabytes / htmlSeconds, utf8Page.size());
  std::printf("  %-20s %8.1f ms  %7.1f MB/s  %.2f of --html's throughput on the same chapters\n", "process/epub",
              epubSeconds * 1e3, megabytes / epubSeconds, htmlSeconds / epubSeconds);
  return missed ? 3 : 0;
}
