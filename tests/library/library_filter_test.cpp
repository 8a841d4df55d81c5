// The streaming filter of the C API (syllabix_filter_*) and its C++ class:
// every way of cutting the input into gives, and every output room down to
// one byte, gives the output of one give; failures are statuses that stay,
// with what came before them given out first; a refused request leaves no
// block behind. And one table of words through every way in: the tool,
// the tool's --html, syllabix_hyphenate, syllabix_hyphenate_html and the
// streaming filter for texts and pages, which all break alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module_heap.h"
#include "syllabix/syllabix.h"
#include "syllabix/syllabix.hpp"

namespace {

struct Streamed {
  syllabix_status status;
  std::string output;
};

syllabix_options optionsWith(syllabix_encoding encoding, std::string_view hyphen = std::string_view()) {
  syllabix_options options;
  syllabix_options_init(&options);
  options.encoding = encoding;
  options.hyphen = hyphen.empty() ? nullptr : hyphen.data();
  options.hyphen_length = hyphen.size();
  return options;
}

// The input through a filter in gives that end at the cuts (ascending),
// with outRoom bytes of room a call.
Streamed streamed(const syllabix_set* set, syllabix_filter_kind kind, const syllabix_options& options,
                  const std::string& input, const std::vector<std::size_t>& cuts, std::size_t outRoom) {
  syllabix_filter* filter = nullptr;
  Streamed result{syllabix_filter_open(set, kind, &options, &filter), std::string()};
  std::vector<char> room(outRoom);
  std::size_t start = 0;
  for (std::size_t k = 0; k <= cuts.size() && result.status == SYLLABIX_OK; ++k) {
    const std::size_t end = k < cuts.size() ? cuts[k] : input.size();
    const bool finish = k == cuts.size();
    const char* in = input.data() + start;
    std::size_t inLeft = end - start;
    for (int done = 0; result.status == SYLLABIX_OK;) {
      char* out = room.data();
      std::size_t outLeft = room.size();
      result.status = syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, finish ? 1 : 0, &done);
      result.output.append(room.data(), room.size() - outLeft);
      if (inLeft == 0 && outLeft > 0 && (!finish || done != 0)) break;
    }
    start = end;
  }
  syllabix_filter_close(filter);
  return result;
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(syllabix_open_named("builtin", &set), SYLLABIX_OK);
    ASSERT_EQ(syllabix_open_named("de-1996", &de1996), SYLLABIX_OK);
  }
  void TearDown() override {
    syllabix_close(set);
    syllabix_close(de1996);
  }
  // The input gives the same output whole and cut at every point, and
  // in gives of 1 to 7 bytes with one byte of room.
  void expectEveryCutGives(syllabix_filter_kind kind, const syllabix_options& options, const std::string& input,
                           const std::string& expected) {
    const Streamed whole = streamed(set, kind, options, input, {}, 4096);
    ASSERT_EQ(whole.status, SYLLABIX_OK) << input;
    ASSERT_EQ(whole.output, expected);
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      ASSERT_EQ(streamed(set, kind, options, input, {cut}, 4096).output, expected) << "cut at " << cut;
    }
    for (std::size_t step = 1; step <= 7; ++step) {
      std::vector<std::size_t> cuts;
      for (std::size_t p = step; p < input.size(); p += step) cuts.push_back(p);
      const Streamed pieces = streamed(set, kind, options, input, cuts, 1);
      ASSERT_EQ(pieces.status, SYLLABIX_OK);
      ASSERT_EQ(pieces.output, expected) << "gives of " << step;
    }
  }
  syllabix_set* set = nullptr;
  syllabix_set* de1996 = nullptr;
};

TEST_F(FilterTest, EveryCutGivesTheOutputOfOneGive) {
  expectEveryCutGives(SYLLABIX_FILTER_TEXT, optionsWith(SYLLABIX_UTF8, "-"),
                      "Kinder und Hunde\nStra\xC3\x9F" "e \xE2\x82\xAC Silbentrennung",
                      "Kin-der und Hun-de\nStra-\xC3\x9F" "e \xE2\x82\xAC Sil-ben-tren-nung");
  expectEveryCutGives(SYLLABIX_FILTER_TEXT, optionsWith(SYLLABIX_LATIN1, "="), "Kinder Stra\xDF" "e",
                      "Kin=der Stra=\xDF" "e");
  const std::string longHyphen(200, '~');
  expectEveryCutGives(SYLLABIX_FILTER_TEXT, optionsWith(SYLLABIX_UTF8, longHyphen), "Kinder Hunde",
                      "Kin" + longHyphen + "der Hun" + longHyphen + "de");
  expectEveryCutGives(SYLLABIX_FILTER_TEXT, optionsWith(SYLLABIX_UTF8), "Kinder",
                      "Kin\xC2\xAD" "der");  // the soft hyphen by default
  expectEveryCutGives(SYLLABIX_FILTER_HTML, optionsWith(SYLLABIX_UTF8),
                      "<p title=\"Kinder\">Kinder &Uuml;bersetzung</p><script>Kinder</script>",
                      "<p title=\"Kinder\">Kin&shy;der &Uuml;ber&shy;set&shy;zung</p><script>Kinder</script>");
  expectEveryCutGives(SYLLABIX_FILTER_HTML, optionsWith(SYLLABIX_LATIN1, "<wbr>"), "<p>Stra\xDF" "e</p>",
                      "<p>Stra<wbr>\xDF" "e</p>");
  syllabix_options strip = optionsWith(SYLLABIX_UTF8);
  strip.strip = 1;
  expectEveryCutGives(SYLLABIX_FILTER_HTML, strip, "<p>Kin&shy;der Kin\xC2\xAD" "der</p>", "<p>Kinder Kinder</p>");
  expectEveryCutGives(SYLLABIX_FILTER_TEXT, strip, "Kin\xC2\xAD" "der", "Kinder");
}

// keep_links: a run of a text without white space that shows "://", "@" or
// "www." goes out whole, however the input is cut, in both encodings; the
// words around it, and the same text without keep_links, get their breaks.
TEST_F(FilterTest, KeepLinksKeepsLinkRunsOfATextWhole) {
  struct Case {
    syllabix_encoding encoding;
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {SYLLABIX_UTF8, "Kinder https://Kinder.de/Hunde Hunde", "Kin-der https://Kinder.de/Hunde Hun-de"},
      {SYLLABIX_UTF8, "Post an Kinder@Hunde.de,\tWWW.Silbentrennung.de\n",
       "Post an Kinder@Hunde.de,\tWWW.Silbentrennung.de\n"},
      {SYLLABIX_UTF8, "Kinder\xC2\xA0wwwKinder.de Stra\xE1\xBA\x9E" "e@x\xC2\xA0Hunde",
       "Kin-der\xC2\xA0wwwKin-der.de Stra\xE1\xBA\x9E" "e@x\xC2\xA0Hun-de"},
      {SYLLABIX_LATIN1, "Kinder\xA0Stra\xDF" "e@Hunde.de Hunde", "Kin-der\xA0Stra\xDF" "e@Hunde.de Hun-de"},
      {SYLLABIX_UTF8, "Kinder:/Hunde Kinder//Hunde", "Kin-der:/Hun-de Kin-der//Hun-de"},
  };
  for (const Case& c : cases) {
    syllabix_options options = optionsWith(c.encoding, "-");
    options.keep_links = 1;
    expectEveryCutGives(SYLLABIX_FILTER_TEXT, options, c.input, c.expected);
  }
  EXPECT_EQ(streamed(set, SYLLABIX_FILTER_TEXT, optionsWith(SYLLABIX_UTF8, "-"), "https://Kinder.de", {}, 64).output,
            "htt-ps://Kin-der.de");
  syllabix_options bad = optionsWith(SYLLABIX_UTF8, "-");
  bad.keep_links = 1;
  const Streamed invalid = streamed(set, SYLLABIX_FILTER_TEXT, bad, "Kinder Hunde@x \xFF", {}, 64);
  EXPECT_EQ(invalid.status, SYLLABIX_BAD_TEXT);
  EXPECT_EQ(invalid.output, "Kin-der Hunde@x ");  // the pieces before the invalid one stand
}

// A page read in the charset it declares: the hyphen written in it, the
// label and the encoding told; a charset the library does not read is a
// status before anything is written.
TEST_F(FilterTest, DeclaredCharsetOfAPage) {
  syllabix_options options = optionsWith(SYLLABIX_UTF8, "\xC2\xAD");
  options.declared_charset = 1;
  const std::string page = "<meta charset=\"windows-1252\"><p>Stra\xDF" "e</p>";
  expectEveryCutGives(SYLLABIX_FILTER_HTML, options, page, "<meta charset=\"windows-1252\"><p>Stra\xAD\xDF" "e</p>");
  syllabix_filter* filter = nullptr;
  ASSERT_EQ(syllabix_filter_open(set, SYLLABIX_FILTER_HTML, &options, &filter), SYLLABIX_OK);
  EXPECT_EQ(syllabix_filter_encoding(filter), SYLLABIX_UTF8);
  const char* in = page.data();
  std::size_t inLeft = page.size();
  char room[256];
  char* out = room;
  std::size_t outLeft = sizeof room;
  int done = 0;
  EXPECT_EQ(syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 1, &done), SYLLABIX_OK);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(syllabix_filter_encoding(filter), SYLLABIX_LATIN1);
  EXPECT_STREQ(syllabix_filter_charset(filter), "windows-1252");
  syllabix_filter_close(filter);

  const Streamed unknown =
      streamed(set, SYLLABIX_FILTER_HTML, options, "<meta charset=koi8-r><p>Kinder</p>", {}, 4096);
  EXPECT_EQ(unknown.status, SYLLABIX_UNKNOWN_CHARSET);
  EXPECT_EQ(unknown.output, "");
  options.hyphen = "\xE2\x86\x92";  // an arrow: not in Windows-1252
  options.hyphen_length = 3;
  EXPECT_EQ(streamed(set, SYLLABIX_FILTER_HTML, options, page, {}, 4096).status, SYLLABIX_HYPHEN_NOT_IN_CHARSET);
}

// What an EPUB's documents are read with: XHTML, where "<x/>" is empty
// and a CDATA section is whole; the language of the book for text that no
// lang covers, German as a lang says it; and a length told beforehand,
// which changes nothing in the output.
TEST_F(FilterTest, BookOptionsOfAPage) {
  const std::string page = "<title/><p>Kinder</p><![CDATA[Kinder]]><p lang=\"en\">Kinder</p>";
  syllabix_options options = optionsWith(SYLLABIX_UTF8, "-");
  EXPECT_EQ(streamed(set, SYLLABIX_FILTER_HTML, options, page, {}, 4096).output, page);
  options.xhtml = 1;
  const std::string xhtml = "<title/><p>Kin-der</p><![CDATA[Kinder]]><p lang=\"en\">Kinder</p>";
  expectEveryCutGives(SYLLABIX_FILTER_HTML, options, page, xhtml);
  struct Language {
    const char* tag;
    int swiss;
    bool german;
  };
  for (const Language& language : {Language{"de-AT", 0, true}, Language{"DE", 0, true}, Language{"en", 0, false},
                                    Language{"gsw", 0, false}, Language{"gsw", 1, true}, Language{"", 0, true}}) {
    options.language = language.tag;
    options.swiss_german = language.swiss;
    EXPECT_EQ(streamed(set, SYLLABIX_FILTER_HTML, options, "<p>Kinder</p>", {}, 4096).output,
              language.german ? "<p>Kin-der</p>" : "<p>Kinder</p>")
        << language.tag;
  }
  options.language = nullptr;
  options.undeclared_german = 0;
  EXPECT_EQ(streamed(set, SYLLABIX_FILTER_HTML, options, "<p>Kinder</p>", {}, 4096).output, "<p>Kinder</p>");
  syllabix_options told = optionsWith(SYLLABIX_UTF8, "-");
  told.expected_length = 1u << 30;
  expectEveryCutGives(SYLLABIX_FILTER_TEXT, told, "Kinder und Hunde", "Kin-der und Hun-de");
}

// Invalid UTF-8: what came before it is given out first, then the status,
// which stays, with the offset and the byte.
TEST_F(FilterTest, FailuresAreStatusesThatStay) {
  syllabix_filter* filter = nullptr;
  const syllabix_options options = optionsWith(SYLLABIX_UTF8, "-");
  ASSERT_EQ(syllabix_filter_open(set, SYLLABIX_FILTER_TEXT, &options, &filter), SYLLABIX_OK);
  const std::string first = "Kinder\n";
  const std::string bad = "Hunde \xFF";
  std::string output;
  char room[64];
  for (const std::string* piece : {&first, &bad}) {
    const char* in = piece->data();
    std::size_t inLeft = piece->size();
    char* out = room;
    std::size_t outLeft = sizeof room;
    int done = 0;
    const syllabix_status status = syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 0, &done);
    output.append(room, sizeof room - outLeft);
    EXPECT_EQ(status, piece == &first ? SYLLABIX_OK : SYLLABIX_BAD_TEXT);
  }
  EXPECT_EQ(output, "Kin-der\n");
  std::size_t offset = 0;
  EXPECT_EQ(syllabix_filter_bad_byte(filter, &offset), 0xFF);
  EXPECT_EQ(offset, first.size() + 6);
  EXPECT_NE(std::strstr(syllabix_filter_errmsg(filter), "invalid UTF-8 at byte offset 13"), nullptr);
  const char* in = "Kinder";
  std::size_t inLeft = 6;
  char* out = room;
  std::size_t outLeft = sizeof room;
  int done = 0;
  EXPECT_EQ(syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 1, &done), SYLLABIX_BAD_TEXT);
  EXPECT_EQ(done, 0);
  syllabix_filter_close(filter);

  // Refused at the open, with a handle that says why.
  EXPECT_EQ(syllabix_filter_open(nullptr, SYLLABIX_FILTER_TEXT, nullptr, &filter), SYLLABIX_BAD_ARGUMENT);
  EXPECT_NE(std::strstr(syllabix_filter_errmsg(filter), "no set"), nullptr);
  EXPECT_EQ(syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 1, &done), SYLLABIX_BAD_ARGUMENT);
  syllabix_filter_close(filter);
  EXPECT_EQ(syllabix_filter_open(set, static_cast<syllabix_filter_kind>(7), nullptr, &filter), SYLLABIX_BAD_ARGUMENT);
  syllabix_filter_close(filter);
  const syllabix_options badHyphen = optionsWith(SYLLABIX_UTF8, "\xC3");
  EXPECT_EQ(syllabix_filter_open(set, SYLLABIX_FILTER_TEXT, &badHyphen, &filter), SYLLABIX_BAD_TEXT);
  syllabix_filter_close(filter);
  EXPECT_EQ(syllabix_filter_open(set, SYLLABIX_FILTER_TEXT, nullptr, nullptr), SYLLABIX_BAD_ARGUMENT);
  // Input after the end.
  ASSERT_EQ(syllabix_filter_open(set, SYLLABIX_FILTER_TEXT, nullptr, &filter), SYLLABIX_OK);
  inLeft = 0;
  EXPECT_EQ(syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 1, &done), SYLLABIX_OK);
  EXPECT_EQ(done, 1);
  inLeft = 6;
  EXPECT_EQ(syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 1, &done), SYLLABIX_BAD_ARGUMENT);
  syllabix_filter_close(filter);
  const std::string dashes(65, '-');
  syllabix_options longStrip = optionsWith(SYLLABIX_UTF8, dashes);
  longStrip.strip = 1;
  EXPECT_EQ(streamed(nullptr, SYLLABIX_FILTER_HTML, longStrip, "<p>a</p>", {}, 64).status, SYLLABIX_BAD_ARGUMENT);
}

// Each request refused in turn, at the open or in the run: a status, and
// every block of the module heap back.
TEST_F(FilterTest, RefusedStorageIsAStatusAndLeavesNoBlockBehind) {
  const std::string text = "Silbentrennung " + std::string(300, 'a') + " Stra\xC3\x9F" "e\n";
  for (syllabix_filter_kind kind : {SYLLABIX_FILTER_TEXT, SYLLABIX_FILTER_HTML}) {
    for (std::uint64_t request = 1;; ++request) {
      const syllabix::ModuleHeapStats before = syllabix::moduleHeapStats();
      syllabix::failHeapRequest(request, false);
      const Streamed result = streamed(set, kind, optionsWith(SYLLABIX_UTF8, "-"), text, {20}, 7);
      const bool reached = syllabix::moduleHeapStats().requests - before.requests >= request;
      syllabix::failHeapRequest(0);
      EXPECT_EQ(syllabix::moduleHeapStats().liveBlocks, before.liveBlocks) << "request " << request;
      EXPECT_EQ(syllabix::moduleHeapStats().liveBytes, before.liveBytes) << "request " << request;
      if (!reached) {
        EXPECT_EQ(result.status, SYLLABIX_OK);
        break;
      }
      EXPECT_EQ(result.status, SYLLABIX_NO_MEMORY) << "request " << request;
    }
  }
}

TEST_F(FilterTest, CppFilterAppendsItsOutput) {
  const syllabix::PatternSet builtin = std::move(*syllabix::PatternSet::named("builtin"));
  syllabix_options options = syllabix::defaultOptions();
  options.hyphen = "-";
  options.hyphen_length = 1;
  syllabix::Result<syllabix::Filter> opened = syllabix::Filter::open(builtin, syllabix::Filter::Kind::text, options);
  ASSERT_TRUE(opened.ok());
  syllabix::Filter filter = std::move(*opened);
  std::string output;
  for (std::string_view piece : {"Kin", "der und Hun", "de\nSilben", "trennung"}) {
    const syllabix::Result<std::string> got = filter.write(piece);
    ASSERT_TRUE(got.ok());
    output += *got;
  }
  const syllabix::Result<std::string> rest = filter.finish();
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(output + *rest, "Kin-der und Hun-de\nSil-ben-tren-nung");
  const syllabix::Result<std::string> bad = filter.write("x");
  EXPECT_EQ(bad.error().status, syllabix::Status::badArgument);
  const syllabix::Result<syllabix::Filter> noSet = syllabix::Filter::open(nullptr, syllabix::Filter::Kind::text);
  EXPECT_EQ(noSet.error().status, syllabix::Status::badArgument);
  EXPECT_NE(noSet.error().message.find("no set"), std::string::npos);
}

// The tool's output for these arguments and this input.
std::string toolOutput(const std::string& arguments, const std::string& input) {
  const std::string path = ::testing::TempDir() + "ways_in_input";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "(no input file)";
  std::fwrite(input.data(), 1, input.size(), file);
  std::fclose(file);
  std::FILE* pipe = popen(("'" SYLLABIX_CLI "' " + arguments + " < '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return "(no tool)";
  std::string output;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  pclose(pipe);
  return output;
}

// One table of words, every way in: each gives the same breaks. ẞ counts
// as ß, and accented letters are letters where the set has them.
TEST_F(FilterTest, EveryWayInBreaksAlike) {
  struct Case {
    const char* set;
    const char* expected;  // with '-' at the breaks
  };
  const Case cases[] = {
      {"de-1996", "STRA-\xE1\xBA\x9E" "EN-BAHN"},
      {"de-1996", "Stra-\xC3\x9F" "en-bahn"},
      {"de-1996", "Ca-f\xC3\xA9-be-sit-zer"},
      {"builtin", "Caf\xC3\xA9" "be-sit-zer"},
      {"builtin", "Sil-ben-tren-nung"},
      {"de-1901", "Kin-der-gar-ten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string word;
    for (const char* p = c.expected; *p != '\0'; ++p) {
      if (*p != '-') word += *p;
    }
    syllabix_set* named = nullptr;
    ASSERT_EQ(syllabix_open_named(c.set, &named), SYLLABIX_OK);
    char out[256];
    std::size_t length = 0;
    ASSERT_EQ(syllabix_hyphenate(named, word.data(), word.size(), SYLLABIX_UTF8, "-", 1, 2, 2, out, sizeof out, &length),
              SYLLABIX_OK);
    EXPECT_EQ(std::string(out, length), c.expected) << "syllabix_hyphenate";
    char* page = nullptr;
    const std::string html = "<p>" + word + "</p>";
    ASSERT_EQ(syllabix_hyphenate_html(named, html.data(), html.size(), SYLLABIX_UTF8, "-", 1, 2, 2, &page, &length),
              SYLLABIX_OK);
    EXPECT_EQ(std::string(page, length), "<p>" + std::string(c.expected) + "</p>") << "syllabix_hyphenate_html";
    syllabix_free(page);
    const syllabix_options options = optionsWith(SYLLABIX_UTF8, "-");
    EXPECT_EQ(streamed(named, SYLLABIX_FILTER_TEXT, options, word, {}, 64).output, c.expected) << "text filter";
    EXPECT_EQ(streamed(named, SYLLABIX_FILTER_HTML, options, html, {}, 64).output,
              "<p>" + std::string(c.expected) + "</p>")
        << "page filter";
    const std::string set = std::string("--set ") + c.set + " -c -";
    EXPECT_EQ(toolOutput(set, word), c.expected) << "the tool";
    EXPECT_EQ(toolOutput(set + " --html", html), "<p>" + std::string(c.expected) + "</p>") << "the tool's --html";
    syllabix_close(named);
  }
}

}  // namespace
