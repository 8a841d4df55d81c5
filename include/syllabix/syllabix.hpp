// libsyllabix for C++: German hyphenation with Liang's method (TeX's).
//
// A thin layer over the C API (syllabix/syllabix.h), all inline, so that
// the library's binary interface is the C one. The rules are the C API's:
// a PatternSet is built once and immutable, and any number of threads may
// use one set at the same time without a lock; nothing here throws, and
// every failure, running out of memory included, comes back as an Error
// with a status and a message (a file's failure names the file and gives
// the system's reason).
//
// Needs C++17 (std::string_view); the CMake targets Syllabix::syllabix and
// Syllabix::syllabix_static say so with cxx_std_17.
#pragma once

#if !defined(_MSVC_LANG) && defined(__cplusplus) && __cplusplus < 201703L
#error "syllabix.hpp needs C++17 or later (-std=c++17); the C API syllabix.h takes any C or C++"
#endif

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syllabix.h"

namespace syllabix {
// Versioned with the library's major version, so that two majors' types
// never meet in one program under one name.
inline namespace v1 {

enum class Status {
  ok = SYLLABIX_OK,
  noMemory = SYLLABIX_NO_MEMORY,
  unknownSet = SYLLABIX_UNKNOWN_SET,
  cannotRead = SYLLABIX_CANNOT_READ,
  badPatterns = SYLLABIX_BAD_PATTERNS,
  emptySet = SYLLABIX_EMPTY_SET,
  badText = SYLLABIX_BAD_TEXT,
  badArgument = SYLLABIX_BAD_ARGUMENT,
  bufferTooSmall = SYLLABIX_BUFFER_TOO_SMALL,
  setNotOpen = SYLLABIX_SET_NOT_OPEN,
  unknownCharset = SYLLABIX_UNKNOWN_CHARSET,
  hyphenNotInCharset = SYLLABIX_HYPHEN_NOT_IN_CHARSET,
};

enum class Encoding { utf8 = SYLLABIX_UTF8, latin1 = SYLLABIX_LATIN1 };

// The formats of a pattern file or of patterns in memory (syllabix.h).
enum class Format { patternFile = SYLLABIX_PATTERN_FILE, imported = SYLLABIX_IMPORTED, setImage = SYLLABIX_SET_IMAGE };

// U+00AD, the soft hyphen, in encoding: C2 AD in UTF-8, AD in Latin-1.
constexpr std::string_view softHyphen(Encoding encoding) noexcept {
  return encoding == Encoding::latin1 ? std::string_view("\xAD", 1) : std::string_view("\xC2\xAD", 2);
}

// The fewest letters before and after a break, for one call.
struct Minimums {
  int left = 2;
  int right = 2;
};

struct Error {
  Status status = Status::ok;
  std::string message;  // empty only when even the message could not be had
};

namespace detail {

// Reading the value of a Result that holds an error is a bug in the
// program, not a failure to report: it stops the program with a message,
// as a failed assertion does, and never gives a value that is not there.
[[noreturn]] inline void valueOfError(const char* message) noexcept {
  std::fprintf(stderr, "syllabix: the value of a Result that holds an error was read: %s\n",
               message != nullptr ? message : "");
  std::abort();
}

}  // namespace detail

// A value or the error that stands in its place. Checked: value(), * and
// -> stop the program when it holds an error; ask ok() or error() first.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}
  bool ok() const noexcept { return error_.status == Status::ok; }
  explicit operator bool() const noexcept { return ok(); }
  // The value; only when ok().
  T& value() & noexcept { return checked(); }
  const T& value() const& noexcept { return const_cast<Result*>(this)->checked(); }
  T&& value() && noexcept { return std::move(checked()); }
  T& operator*() & noexcept { return checked(); }
  T&& operator*() && noexcept { return std::move(checked()); }
  const T& operator*() const& noexcept { return const_cast<Result*>(this)->checked(); }
  T* operator->() noexcept { return &checked(); }
  const T* operator->() const noexcept { return &const_cast<Result*>(this)->checked(); }
  // The value, or fallback when it holds an error.
  T value_or(T fallback) const& { return ok() ? value_ : std::move(fallback); }
  // The error; status ok when there is none.
  const Error& error() const noexcept { return error_; }

 private:
  T& checked() noexcept {
    if (!ok()) detail::valueOfError(error_.message.c_str());
    return value_;
  }
  T value_{};
  Error error_;
};

namespace detail {

inline Error errorOf(syllabix_status status, const char* message) noexcept {
  Error error;
  error.status = static_cast<Status>(status);
  try {
    error.message = message != nullptr && message[0] != '\0' ? message : syllabix_status_text(status);
  } catch (...) {
    // The status alone.
  }
  return error;
}

inline Error noMemory() noexcept { return errorOf(SYLLABIX_NO_MEMORY, nullptr); }

}  // namespace detail

// An immutable, compiled pattern set. Move-only; share it by reference.
class PatternSet {
 public:
  // A named set: "builtin", "de-1901", "de-1996" or "de-ch-1901".
  static Result<PatternSet> named(const std::string& name) noexcept {
    syllabix_set* set = nullptr;
    const syllabix_status status = syllabix_open_named(name.c_str(), &set);
    return made(status, set);
  }
  // The pattern file at path, in the plug-in's format or through the importer.
  static Result<PatternSet> fromFile(const std::string& path, Format format = Format::patternFile) noexcept {
    syllabix_set* set = nullptr;
    const syllabix_status status = syllabix_open_file(path.c_str(), static_cast<syllabix_format>(format), &set);
    return made(status, set);
  }
  // Patterns in memory, as if they were a file of these bytes.
  static Result<PatternSet> fromMemory(std::string_view bytes, Format format = Format::patternFile) noexcept {
    syllabix_set* set = nullptr;
    const syllabix_status status =
        syllabix_open_memory(bytes.data(), bytes.size(), static_cast<syllabix_format>(format), &set);
    return made(status, set);
  }

  PatternSet() = default;
  PatternSet(PatternSet&& other) noexcept : set_(std::exchange(other.set_, nullptr)) {}
  PatternSet& operator=(PatternSet&& other) noexcept {
    std::swap(set_, other.set_);
    return *this;
  }
  PatternSet(const PatternSet&) = delete;
  PatternSet& operator=(const PatternSet&) = delete;
  ~PatternSet() { syllabix_close(set_); }

  // The byte offsets in text where a break goes, in order.
  Result<std::vector<std::size_t>> breaks(std::string_view text, Minimums minimums = {},
                                          Encoding encoding = Encoding::utf8) const noexcept {
    std::vector<std::size_t> offsets;
    const Result<std::size_t> found = breaks(text, offsets, minimums, encoding);
    if (!found.ok()) return found.error();
    return offsets;
  }

  // The same into offsets, the caller's: cleared first, it keeps its
  // capacity, so that a loop over many words with one vector allocates
  // only while the vector grows. Gives the number of breaks.
  Result<std::size_t> breaks(std::string_view text, std::vector<std::size_t>& offsets, Minimums minimums = {},
                             Encoding encoding = Encoding::utf8) const noexcept {
    try {
      // The flags of a short text on the stack.
      unsigned char shortFlags[256];
      std::vector<unsigned char> longFlags;
      unsigned char* flags = shortFlags;
      if (text.size() >= sizeof shortFlags) {
        longFlags.resize(text.size() + 1);
        flags = longFlags.data();
      }
      const syllabix_status status =
          syllabix_breaks(set_, text.data(), text.size(), static_cast<syllabix_encoding>(encoding), minimums.left,
                          minimums.right, flags, text.size() + 1);
      if (status != SYLLABIX_OK) {
        offsets.clear();
        return detail::errorOf(status, syllabix_errmsg(set_));
      }
      // Every offset written, and kept where a flag is set: no branch on
      // the flags, which no predictor foresees (bench/library_benchmark.cpp).
      offsets.resize(text.size());
      std::size_t count = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        offsets[count] = i;
        count += flags[i] != 0 ? 1 : 0;
      }
      offsets.resize(count);
      return count;
    } catch (const std::bad_alloc&) {
      offsets.clear();
      return detail::noMemory();
    }
  }

  // The breaks as syllabix_breaks gives them, into flags, the caller's:
  // text.size() + 1 flags, flag i set when a break goes before byte i. A
  // loop that reuses one vector pays no more than the C call. Gives the
  // number of flags.
  Result<std::size_t> breakFlags(std::string_view text, std::vector<unsigned char>& flags, Minimums minimums = {},
                                 Encoding encoding = Encoding::utf8) const noexcept {
    try {
      flags.resize(text.size() + 1);
    } catch (const std::bad_alloc&) {
      return detail::noMemory();
    }
    const syllabix_status status =
        syllabix_breaks(set_, text.data(), text.size(), static_cast<syllabix_encoding>(encoding), minimums.left,
                        minimums.right, flags.data(), flags.size());
    if (status != SYLLABIX_OK) return detail::errorOf(status, syllabix_errmsg(set_));
    return flags.size();
  }

  // The text with hyphen inserted at every break; without one, the soft
  // hyphen U+00AD in the text's encoding (softHyphen).
  Result<std::string> hyphenate(std::string_view text, std::optional<std::string_view> givenHyphen = std::nullopt,
                                Minimums minimums = {}, Encoding encoding = Encoding::utf8) const noexcept {
    const std::string_view hyphen = givenHyphen.value_or(softHyphen(encoding));
    try {
      std::string out(text.size() + text.size() / 2 * hyphen.size() + 1, '\0');
      for (;;) {
        std::size_t length = 0;
        const syllabix_status status =
            syllabix_hyphenate(set_, text.data(), text.size(), static_cast<syllabix_encoding>(encoding),
                               hyphen.data(), hyphen.size(), minimums.left, minimums.right, out.data(),
                               out.size(), &length);
        if (status == SYLLABIX_OK) {
          out.resize(length);
          return out;
        }
        if (status != SYLLABIX_BUFFER_TOO_SMALL) return detail::errorOf(status, syllabix_errmsg(set_));
        out.assign(length + 1, '\0');
      }
    } catch (const std::bad_alloc&) {
      return detail::noMemory();
    }
  }

  // The C handle, for calls the C API has and this class does not.
  const syllabix_set* handle() const noexcept { return set_; }

 private:
  explicit PatternSet(syllabix_set* set) noexcept : set_(set) {}

  static Result<PatternSet> made(syllabix_status status, syllabix_set* set) noexcept {
    if (status == SYLLABIX_OK) return PatternSet(set);
    Error error = detail::errorOf(status, set != nullptr ? syllabix_errmsg(set) : nullptr);
    syllabix_close(set);
    return error;
  }

  syllabix_set* set_ = nullptr;
};

// The options of the hyphenating calls, with their defaults.
inline syllabix_options defaultOptions() noexcept {
  syllabix_options options;
  syllabix_options_init(&options);
  return options;
}

// A streaming filter (syllabix_filter_*): a text or a page hyphenated as it
// comes, piece by piece, in bounded memory. Move-only; the set must outlive
// it. write() gives the output of the input so far that no later input can
// change; finish() the rest.
class Filter {
 public:
  enum class Kind { text = SYLLABIX_FILTER_TEXT, html = SYLLABIX_FILTER_HTML };

  // set may be null only with options.strip.
  static Result<Filter> open(const PatternSet* set, Kind kind, const syllabix_options& options = defaultOptions()) noexcept {
    syllabix_filter* filter = nullptr;
    const syllabix_status status = syllabix_filter_open(set != nullptr ? set->handle() : nullptr,
                                                        static_cast<syllabix_filter_kind>(kind), &options, &filter);
    if (status == SYLLABIX_OK) return Filter(filter);
    Error error = detail::errorOf(status, filter != nullptr ? syllabix_filter_errmsg(filter) : nullptr);
    syllabix_filter_close(filter);
    return error;
  }
  static Result<Filter> open(const PatternSet& set, Kind kind, const syllabix_options& options = defaultOptions()) noexcept {
    return open(&set, kind, options);
  }

  Filter() = default;
  Filter(Filter&& other) noexcept : filter_(std::exchange(other.filter_, nullptr)) {}
  Filter& operator=(Filter&& other) noexcept {
    std::swap(filter_, other.filter_);
    return *this;
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;
  ~Filter() { syllabix_filter_close(filter_); }

  // The output this input gives, now.
  Result<std::string> write(std::string_view input) noexcept { return run(input, false); }
  // No more input: the rest of the output.
  Result<std::string> finish() noexcept { return run(std::string_view(), true); }

  // The C handle, for calls the C API has and this class does not.
  const syllabix_filter* handle() const noexcept { return filter_; }

 private:
  explicit Filter(syllabix_filter* filter) noexcept : filter_(filter) {}

  Result<std::string> run(std::string_view input, bool finishing) noexcept {
    try {
      std::string output;
      const char* in = input.data();
      std::size_t inLeft = input.size();
      char block[16 * 1024];
      for (;;) {
        char* out = block;
        std::size_t outLeft = sizeof block;
        int done = 0;
        const syllabix_status status =
            syllabix_filter_run(filter_, &in, &inLeft, &out, &outLeft, finishing ? 1 : 0, &done);
        output.append(block, sizeof block - outLeft);
        if (status != SYLLABIX_OK) return detail::errorOf(status, syllabix_filter_errmsg(filter_));
        // A block not filled: everything there is for now is out.
        if (inLeft == 0 && outLeft > 0 && (!finishing || done != 0)) return output;
      }
    } catch (const std::bad_alloc&) {
      return detail::noMemory();
    }
  }

  syllabix_filter* filter_ = nullptr;
};

// The library's version, such as "1.0.0".
inline const char* version() noexcept { return syllabix_version(); }

// ---- The named sets ----

struct NamedSetInfo {
  std::string name;         // as PatternSet::named takes it
  std::string description;  // one line
};

// The named sets, "builtin" first, as the tool's --help lists them.
inline Result<std::vector<NamedSetInfo>> namedSets() noexcept {
  try {
    std::vector<NamedSetInfo> sets;
    for (std::size_t i = 0; i < syllabix_set_count(); ++i) {
      sets.push_back({syllabix_set_name(i), syllabix_set_description(i)});
    }
    return sets;
  } catch (const std::bad_alloc&) {
    return detail::noMemory();
  }
}

// ---- The pattern tools (syllabix.h, "The pattern tools") ----

enum class PatternLineKind {
  report = SYLLABIX_LINE_REPORT,
  problem = SYLLABIX_LINE_PROBLEM,
  outsideAlphabet = SYLLABIX_LINE_OUTSIDE_ALPHABET,
  cutAtLimit = SYLLABIX_LINE_CUT_AT_LIMIT,
  noLineEnd = SYLLABIX_LINE_NO_LINE_END,
  ctrlZ = SYLLABIX_LINE_CTRL_Z,
  nulByte = SYLLABIX_LINE_NUL_BYTE,
  blank = SYLLABIX_LINE_BLANK,
  replacesEarlier = SYLLABIX_LINE_REPLACES_EARLIER,
};

enum class PatternWarningKind {
  utf16 = SYLLABIX_WARNING_UTF16,
  crOnly = SYLLABIX_WARNING_CR_ONLY,
  texSource = SYLLABIX_WARNING_TEX_SOURCE,
  hyphenDictionary = SYLLABIX_WARNING_HYPHEN_DICTIONARY,
  utf8 = SYLLABIX_WARNING_UTF8,
  noPattern = SYLLABIX_WARNING_NO_PATTERN,
  misdecoded = SYLLABIX_WARNING_MISDECODED,
};

struct PatternLine {
  std::size_t line = 0;  // 0: none
  PatternLineKind kind = PatternLineKind::report;
  std::string text;
};

struct PatternWarning {
  PatternWarningKind kind = PatternWarningKind::noPattern;
  std::string charset;        // hyphenDictionary
  std::size_t utf8Lines = 0;  // utf8
};

// What a pattern tool gives: the pattern file, its lines and warnings, and
// the counts of syllabix_patterns_counter.
struct PatternToolResult {
  std::string text;
  std::vector<PatternLine> lines;
  std::vector<PatternWarning> warnings;
  std::size_t patterns = 0;
  std::size_t exceptionWords = 0;
  std::size_t merged = 0;
  std::size_t replaced = 0;
  std::size_t notClosed = 0;
  std::size_t flaggedLines = 0;
  std::size_t effectivePatterns = 0;
  std::size_t truncatedReads = 0;
};

namespace detail {

// Takes a C result into a value and frees it; emptyIsOk: an import that
// yields no pattern is a value with no patterns.
inline Result<PatternToolResult> toolResult(syllabix_status status, syllabix_patterns_result* result,
                                            bool emptyIsOk = false) noexcept {
  struct Freed {
    syllabix_patterns_result* result;
    ~Freed() { syllabix_patterns_free(result); }
  } freed{result};
  if (result == nullptr) return errorOf(status, nullptr);
  if (status != SYLLABIX_OK && !(emptyIsOk && status == SYLLABIX_EMPTY_SET)) {
    return errorOf(status, syllabix_patterns_error(result));
  }
  try {
    PatternToolResult value;
    std::size_t length = 0;
    const char* text = syllabix_patterns_text(result, &length);
    value.text.assign(text, length);
    for (std::size_t i = 0; i < syllabix_patterns_line_count(result); ++i) {
      PatternLine line;
      syllabix_patterns_line_kind kind = SYLLABIX_LINE_REPORT;
      const char* lineText = "";
      syllabix_patterns_line(result, i, &line.line, &kind, &lineText);
      line.kind = static_cast<PatternLineKind>(kind);
      line.text = lineText;
      value.lines.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < syllabix_patterns_warning_count(result); ++i) {
      PatternWarning warning;
      syllabix_patterns_warning_kind kind = SYLLABIX_WARNING_NO_PATTERN;
      const char* charset = "";
      syllabix_patterns_warning(result, i, &kind, &charset, &warning.utf8Lines);
      warning.kind = static_cast<PatternWarningKind>(kind);
      warning.charset = charset;
      value.warnings.push_back(std::move(warning));
    }
    value.patterns = syllabix_patterns_count(result, SYLLABIX_COUNT_PATTERNS);
    value.exceptionWords = syllabix_patterns_count(result, SYLLABIX_COUNT_EXCEPTION_WORDS);
    value.merged = syllabix_patterns_count(result, SYLLABIX_COUNT_MERGED);
    value.replaced = syllabix_patterns_count(result, SYLLABIX_COUNT_REPLACED);
    value.notClosed = syllabix_patterns_count(result, SYLLABIX_COUNT_NOT_CLOSED);
    value.flaggedLines = syllabix_patterns_count(result, SYLLABIX_COUNT_FLAGGED_LINES);
    value.effectivePatterns = syllabix_patterns_count(result, SYLLABIX_COUNT_EFFECTIVE_PATTERNS);
    value.truncatedReads = syllabix_patterns_count(result, SYLLABIX_COUNT_TRUNCATED_READS);
    return value;
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
}

}  // namespace detail

// A TeX file, a libhyphen dictionary or a list as the plug-in's pattern
// file, with the report --import-patterns prints. One that yields no
// pattern is no error here: patterns is 0.
inline Result<PatternToolResult> importPatterns(std::string_view bytes) noexcept {
  syllabix_patterns_result* result = nullptr;
  const syllabix_status status = syllabix_patterns_import(bytes.data(), bytes.size(), &result);
  return detail::toolResult(status, result, true);
}

// What --check-patterns finds in a pattern file, patterns shown in encoding.
inline Result<PatternToolResult> checkPatterns(std::string_view bytes, Encoding encoding = Encoding::latin1) noexcept {
  syllabix_patterns_result* result = nullptr;
  const syllabix_status status =
      syllabix_patterns_check(bytes.data(), bytes.size(), static_cast<syllabix_encoding>(encoding), &result);
  return detail::toolResult(status, result);
}

// What -p warns about a pattern file, without the findings.
inline Result<PatternToolResult> reviewPatterns(std::string_view bytes) noexcept {
  syllabix_patterns_result* result = nullptr;
  const syllabix_status status = syllabix_patterns_review(bytes.data(), bytes.size(), &result);
  return detail::toolResult(status, result);
}

// A named set as a pattern file, as --export-patterns writes it.
inline Result<std::string> exportPatterns(const std::string& setName = "builtin") noexcept {
  syllabix_patterns_result* result = nullptr;
  const syllabix_status status = syllabix_patterns_export(setName.c_str(), &result);
  Result<PatternToolResult> exported = detail::toolResult(status, result);
  if (!exported) return exported.error();
  return std::move(exported->text);
}

// Exception patterns for the words, one a line in encoding, above the
// named set's priorities; the problems are the lines.
inline Result<PatternToolResult> exceptionPatterns(std::string_view words, Encoding encoding = Encoding::utf8,
                                                   const std::string& setName = "builtin") noexcept {
  syllabix_patterns_result* result = nullptr;
  const syllabix_status status =
      syllabix_patterns_exceptions(words.data(), words.size(), static_cast<syllabix_encoding>(encoding),
                                   setName.c_str(), nullptr, 0, &result);
  return detail::toolResult(status, result);
}

// The same above the priorities of a pattern file's bytes.
inline Result<PatternToolResult> exceptionPatternsAbove(std::string_view patternFile, std::string_view words,
                                                        Encoding encoding = Encoding::utf8) noexcept {
  syllabix_patterns_result* result = nullptr;
  const syllabix_status status = syllabix_patterns_exceptions(
      words.data(), words.size(), static_cast<syllabix_encoding>(encoding), nullptr,
      patternFile.data() != nullptr ? patternFile.data() : "", patternFile.size(), &result);
  return detail::toolResult(status, result);
}

}  // namespace v1
}  // namespace syllabix
