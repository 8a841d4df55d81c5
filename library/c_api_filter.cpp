// The streaming filter of the C API: the library's text, strip and page
// filters behind a handle that is given input and drained of output, as
// zlib's streams are. The filter writes into a queue of its own; input is
// taken a block at a time, and only when the queue is empty, so the queue
// holds the output of one block at most. Nothing is thrown across: every
// entry point catches what could be thrown below it.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "library/set_handle.h"
#include "library/text/filter_stream.h"
#include "library/text/html_filter.h"
#include "library/text/hyphenator.h"
#include "library/text/strip_filter.h"
#include "library/text/text_encoding.h"
#include "library/text/text_filter.h"
#include "syllabix/syllabix.h"

namespace {

using namespace syllabix;
using namespace syllabix::library;

// The filter's output not yet taken: bytes from start to the end.
class OutputQueue final : public ByteSink {
 public:
  bool write(const char* bytes, std::size_t count) override {
    try {
      if (start_ == bytes_.size()) {
        bytes_.clear();
        start_ = 0;
      }
      bytes_.append(bytes, count);
      return true;
    } catch (...) {
      return false;
    }
  }
  bool flush() override { return true; }
  bool empty() const { return start_ == bytes_.size(); }
  // Moves what fits into out.
  void drainInto(char*& out, std::size_t& room) {
    const std::size_t count = std::min(room, bytes_.size() - start_);
    if (count == 0) return;
    std::memcpy(out, bytes_.data() + start_, count);
    start_ += count;
    out += count;
    room -= count;
  }

 private:
  std::string bytes_;
  std::size_t start_ = 0;
};

// The options with their defaults for every field the caller's size does
// not reach.
syllabix_options optionsOf(const syllabix_options* given) {
  syllabix_options options;
  syllabix_options_init(&options);
  if (given != nullptr && given->size >= sizeof(std::size_t)) {
    std::memcpy(&options, given, std::min(given->size, sizeof options));
    options.size = sizeof options;
  }
  return options;
}

}  // namespace

struct syllabix_filter {
  syllabix_status status = SYLLABIX_OK;  // a failure, which stays
  char message[messageCapacity] = {};
  syllabix_encoding encoding = SYLLABIX_UTF8;
  std::unique_ptr<Hyphenator> hyphenator;  // none for strip
  OutputQueue queue;
  std::unique_ptr<Filter> filter;
  PageFilter* page = nullptr;  // the filter, when it reads a page
  std::size_t blockBytes = FilterLimits().blockBytes;
  bool finished = false;  // finish() was called

  syllabix_status fail(syllabix_status failure, const char* format, ...) {
    if (status != SYLLABIX_OK) return status;
    status = failure;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    return status;
  }

  // The filter's outcome as the handle's status.
  syllabix_status take(const FilterOutcome& outcome) {
    switch (outcome.kind) {
      case FilterEnd::done:
        break;
      case FilterEnd::invalidUtf8:
        return fail(SYLLABIX_BAD_TEXT, "invalid UTF-8 at byte offset %llu of the input (0x%02X)",
                    static_cast<unsigned long long>(outcome.offset), static_cast<unsigned>(outcome.byte));
      case FilterEnd::outOfMemory:
      case FilterEnd::writeFailed:
        return fail(SYLLABIX_NO_MEMORY, "out of memory for the filter's output");
      case FilterEnd::stripHyphenTooLong:
        return fail(SYLLABIX_BAD_ARGUMENT, "strip of a page takes a hyphen of at most %zu bytes",
                    longestStripHyphen);
      case FilterEnd::unknownPageCharset:
        return fail(SYLLABIX_UNKNOWN_CHARSET, "the page declares the charset '%.200s', which the library does not read",
                    outcome.label.c_str());
      case FilterEnd::hyphenNotInPageCharset:
        return fail(SYLLABIX_HYPHEN_NOT_IN_CHARSET, "the hyphen can't be written in the page's charset ('%.200s')",
                    outcome.label.c_str());
    }
    if (hyphenator != nullptr && hyphenator->storageRefused()) {
      return fail(SYLLABIX_NO_MEMORY, "out of memory for a word; it went out without breaks");
    }
    return SYLLABIX_OK;
  }
};

namespace {

syllabix_status openInto(syllabix_filter& handle, const syllabix_set* set, syllabix_filter_kind kind,
                         const syllabix_options* given) {
  if (kind != SYLLABIX_FILTER_TEXT && kind != SYLLABIX_FILTER_HTML) {
    return handle.fail(SYLLABIX_BAD_ARGUMENT, "unknown filter kind %d", static_cast<int>(kind));
  }
  if (given != nullptr && given->size < sizeof(std::size_t)) {
    return handle.fail(SYLLABIX_BAD_ARGUMENT, "the options' size is %zu; syllabix_options_init sets it",
                       given->size);
  }
  const syllabix_options options = optionsOf(given);
  if (options.encoding != SYLLABIX_UTF8 && options.encoding != SYLLABIX_LATIN1) {
    return handle.fail(SYLLABIX_BAD_ARGUMENT, "unknown encoding %d", static_cast<int>(options.encoding));
  }
  handle.encoding = options.encoding;
  const TextEncoding encoding = options.encoding == SYLLABIX_UTF8 ? TextEncoding::utf8 : TextEncoding::latin1;
  if (options.hyphen == nullptr && options.hyphen_length > 0) {
    return handle.fail(SYLLABIX_BAD_ARGUMENT, "the hyphen is NULL");
  }
  const std::string given_hyphen =
      options.hyphen != nullptr ? std::string(options.hyphen, options.hyphen_length) : std::string();
  if (encoding == TextEncoding::utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(given_hyphen.data());
    const std::size_t bad = firstInvalidUtf8(bytes, given_hyphen.size());
    if (bad != given_hyphen.size()) {
      return handle.fail(SYLLABIX_BAD_TEXT, "invalid UTF-8 at byte offset %zu of the hyphen (0x%02X)", bad,
                         static_cast<unsigned>(bytes[bad]));
    }
  }
  const bool strip = options.strip != 0;
  const bool html = kind == SYLLABIX_FILTER_HTML;
  if (!strip) {
    if (set == nullptr) return handle.fail(SYLLABIX_BAD_ARGUMENT, "no set (NULL), and not strip");
    checkHandle(set, "used after syllabix_close");
    if (set->trie == nullptr) {
      return handle.fail(SYLLABIX_SET_NOT_OPEN, "the set did not open: %s", set->openMessage);
    }
  }
  // The hyphen as the tool takes it: the soft hyphen when none is given
  // (for a page "&shy;", and in each of its forms to strip).
  std::string hyphen = given_hyphen;
  if (hyphen.empty()) hyphen = html ? (strip ? std::string() : std::string("&shy;")) : softHyphenIn(encoding);
  const std::size_t longestWord = options.longest_word != 0 ? options.longest_word : longestFilteredWord;
  const FilterLimits limits{handle.blockBytes};

  if (!strip) {
    handle.hyphenator.reset(new (std::nothrow) Hyphenator(longestWord, Minimums{options.left_min, options.right_min}));
    if (handle.hyphenator == nullptr || !handle.hyphenator->ready()) {
      return handle.fail(SYLLABIX_NO_MEMORY, "out of memory for a word of %zu letters", longestWord);
    }
    handle.hyphenator->useSharedTrie(*set->trie, automataOf(*set));
    if (options.expected_length > 0) handle.hyphenator->expectText(options.expected_length);
  }
  if (html) {
    PageSettings page;
    page.anyLanguage = options.any_language != 0;
    page.swissGerman = options.swiss_german != 0;
    const bool languageGiven = options.language != nullptr && options.language[0] != '\0';
    page.german = languageGiven ? namesGerman(options.language, page.swissGerman) : options.undeclared_german != 0;
    page.xml = options.xhtml != 0;
    page.strip = strip;
    auto* filter = new (std::nothrow) PageFilter(handle.hyphenator.get(), longestWord, encoding,
                                                 options.declared_charset != 0, hyphen, page, handle.queue, limits);
    handle.filter.reset(filter);
    handle.page = filter;
  } else if (strip) {
    handle.filter.reset(new (std::nothrow) StripFilter(hyphen, handle.queue, limits));
  } else {
    handle.filter.reset(new (std::nothrow)
                            TextFilter(*handle.hyphenator, encoding, textHyphenOf(hyphen, encoding), handle.queue, limits,
                                       options.keep_links != 0));
  }
  if (handle.filter == nullptr) return handle.fail(SYLLABIX_NO_MEMORY, "out of memory for the filter");
  return handle.take(handle.filter->outcome());
}

// One step of a run: output out first, then input a block at a time.
syllabix_status runOn(syllabix_filter& handle, const char*& in, std::size_t& inLeft, char*& out,
                      std::size_t& outLeft, bool finish, int& done) {
  for (;;) {
    handle.queue.drainInto(out, outLeft);
    if (!handle.queue.empty()) return SYLLABIX_OK;  // the caller takes it, with more room
    if (handle.status != SYLLABIX_OK) return handle.status;
    if (inLeft > 0) {
      if (handle.finished) return handle.fail(SYLLABIX_BAD_ARGUMENT, "input after the end");
      const std::size_t count = std::min(inLeft, handle.blockBytes);
      handle.filter->give(in, count);
      in += count;
      inLeft -= count;
      // Everything it can for this input, out to the queue.
      handle.filter->flush();
      handle.take(handle.filter->outcome());
      continue;
    }
    if (finish && !handle.finished) {
      handle.finished = true;
      handle.take(handle.filter->finish());
      continue;
    }
    done = handle.finished ? 1 : 0;
    return SYLLABIX_OK;
  }
}

}  // namespace

extern "C" {

syllabix_status syllabix_filter_open(const syllabix_set* set, syllabix_filter_kind kind,
                                     const syllabix_options* options, syllabix_filter** filter) {
  if (filter == nullptr) return SYLLABIX_BAD_ARGUMENT;
  *filter = new (std::nothrow) syllabix_filter();
  if (*filter == nullptr) return SYLLABIX_NO_MEMORY;
  try {
    return openInto(**filter, set, kind, options);
  } catch (...) {
    return (*filter)->fail(SYLLABIX_NO_MEMORY, "out of memory while opening the filter");
  }
}

syllabix_status syllabix_filter_run(syllabix_filter* filter, const char** in, size_t* in_left, char** out,
                                    size_t* out_left, int finish, int* done) {
  if (filter == nullptr) return SYLLABIX_BAD_ARGUMENT;
  if (done != nullptr) *done = 0;
  if (in == nullptr || in_left == nullptr || out == nullptr || out_left == nullptr || done == nullptr ||
      (*in == nullptr && *in_left > 0) || (*out == nullptr && *out_left > 0)) {
    return filter->fail(SYLLABIX_BAD_ARGUMENT, "in, in_left, out, out_left or done is NULL, or *in or *out with room");
  }
  if (filter->filter == nullptr) return filter->status;
  try {
    return runOn(*filter, *in, *in_left, *out, *out_left, finish != 0, *done);
  } catch (...) {
    return filter->fail(SYLLABIX_NO_MEMORY, "out of memory in the filter");
  }
}

const char* syllabix_filter_errmsg(const syllabix_filter* filter) {
  return filter != nullptr ? filter->message : "no filter (NULL)";
}

int syllabix_filter_bad_byte(const syllabix_filter* filter, size_t* offset) {
  if (filter == nullptr || filter->filter == nullptr) return -1;
  const FilterOutcome& outcome = filter->filter->outcome();
  if (outcome.kind != FilterEnd::invalidUtf8) return -1;
  if (offset != nullptr) *offset = static_cast<std::size_t>(outcome.offset);
  return outcome.byte;
}

syllabix_encoding syllabix_filter_encoding(const syllabix_filter* filter) {
  if (filter == nullptr) return SYLLABIX_UTF8;
  if (filter->page == nullptr) return filter->encoding;
  return filter->page->encoding() == TextEncoding::utf8 ? SYLLABIX_UTF8 : SYLLABIX_LATIN1;
}

const char* syllabix_filter_charset(const syllabix_filter* filter) {
  if (filter == nullptr || filter->page == nullptr) return "";
  return filter->page->declaredLabel().c_str();
}

void syllabix_filter_close(syllabix_filter* filter) { delete filter; }

}  // extern "C"
