// The C API's named sets and pattern tools, over library/sets and
// library/patterns. Every call catches what could be thrown below it, so
// that nothing crosses into a C caller: storage refused is a status, and
// the result, when one could be made, holds the message.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "library/patterns/exception_words.h"
#include "library/patterns/pattern_check.h"
#include "library/patterns/pattern_export.h"
#include "library/patterns/pattern_import.h"
#include "library/sets/named_sets.h"
#include "syllabix/syllabix.h"

struct syllabix_patterns_result {
  struct Line {
    std::size_t line;
    syllabix_patterns_line_kind kind;
    std::string text;
  };
  struct Warning {
    syllabix_patterns_warning_kind kind;
    std::string charset;
    std::size_t utf8Lines;
  };
  std::string text;
  std::size_t counts[SYLLABIX_COUNT_READINGS_LEFT + 1] = {};
  std::vector<Line> lines;
  std::vector<Warning> warnings;
  std::string error;
  // A streaming check (syllabix_patterns_check_start): its readings, which
  // put each finding into lines; none for the other calls, and none once
  // memory was refused (checkFailed).
  std::unique_ptr<syllabix::library::PatternCheckReadings> check;
  bool checkFailed = false;
};

namespace {

using namespace syllabix;
using namespace syllabix::library;

constexpr std::size_t counterCount = SYLLABIX_COUNT_READINGS_LEFT + 1;

// The kinds of findings in the order of PatternFindingKind.
constexpr syllabix_patterns_line_kind findingLineKinds[] = {
    SYLLABIX_LINE_OUTSIDE_ALPHABET, SYLLABIX_LINE_CUT_AT_LIMIT, SYLLABIX_LINE_NO_LINE_END,     SYLLABIX_LINE_CTRL_Z,
    SYLLABIX_LINE_NUL_BYTE,         SYLLABIX_LINE_BLANK,        SYLLABIX_LINE_REPLACES_EARLIER};

// The kinds of warnings in the order of PatternFileWarningKind.
constexpr syllabix_patterns_warning_kind warningKinds[] = {
    SYLLABIX_WARNING_UTF16,          SYLLABIX_WARNING_CR_ONLY, SYLLABIX_WARNING_TEX_SOURCE,
    SYLLABIX_WARNING_HYPHEN_DICTIONARY, SYLLABIX_WARNING_UTF8, SYLLABIX_WARNING_NO_PATTERN,
    SYLLABIX_WARNING_MISDECODED};

// The value a caller passed for an enum, read as its bits: a value outside
// the enum is refused, and reading it as the enum would be undefined.
template <typename Enum>
int valueOf(const Enum& passed) {
  std::underlying_type_t<Enum> value;
  std::memcpy(&value, &passed, sizeof value);
  return static_cast<int>(value);
}

bool knownEncoding(int encoding) { return encoding == SYLLABIX_UTF8 || encoding == SYLLABIX_LATIN1; }

TextEncoding textEncodingOf(int encoding) {
  return encoding == SYLLABIX_UTF8 ? TextEncoding::utf8 : TextEncoding::latin1;
}

std::size_t countOf(std::uint64_t count) {
  return count > static_cast<std::size_t>(-1) ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(count);
}

// Runs fill on a new result for *result. Storage refused on the way gives
// SYLLABIX_NO_MEMORY and no result.
template <typename Fill>
syllabix_status withResult(syllabix_patterns_result** result, Fill fill) {
  if (result == nullptr) return SYLLABIX_BAD_ARGUMENT;
  *result = nullptr;
  auto* made = new (std::nothrow) syllabix_patterns_result;
  if (made == nullptr) return SYLLABIX_NO_MEMORY;
  try {
    const syllabix_status status = fill(*made);
    *result = made;
    return status;
  } catch (...) {
    // bad_alloc, or a length no string can hold: both are storage refused.
    delete made;
    return SYLLABIX_NO_MEMORY;
  }
}

syllabix_status failed(syllabix_patterns_result& result, syllabix_status status, const std::string& message) {
  result.error = message;
  return status;
}

void takeReview(syllabix_patterns_result& result, const PatternFileReview& review) {
  result.counts[SYLLABIX_COUNT_PATTERNS] = countOf(review.patterns);
  result.counts[SYLLABIX_COUNT_FLAGGED_LINES] = countOf(review.flaggedLines);
  result.counts[SYLLABIX_COUNT_EFFECTIVE_PATTERNS] = countOf(review.effectivePatterns);
  result.counts[SYLLABIX_COUNT_TRUNCATED_READS] = countOf(review.truncatedReads);
  for (const PatternFileWarning& warning : reviewWarnings(review)) {
    result.warnings.push_back(
        {warningKinds[static_cast<int>(warning.kind)], warning.charset, countOf(warning.utf8Lines)});
  }
}

// The patterns of a pattern file text, one a line.
std::size_t linesOf(const std::string& text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

bool bytesMissing(const char* bytes, std::size_t length) { return bytes == nullptr && length > 0; }

syllabix_patterns_result::Line lineOf(const PatternFinding& finding) {
  return {countOf(finding.line), findingLineKinds[static_cast<int>(finding.kind)], finding.text};
}

std::string_view viewOf(const char* bytes, std::size_t length) {
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, length);
}

}  // namespace

extern "C" {

size_t syllabix_set_count(void) { return namedSetCount; }

const char* syllabix_set_name(size_t index) { return index < namedSetCount ? namedSets[index].name : nullptr; }

const char* syllabix_set_description(size_t index) {
  return index < namedSetCount ? namedSets[index].description : nullptr;
}

syllabix_status syllabix_patterns_import(const char* bytes, size_t length, syllabix_patterns_result** result) {
  return withResult(result, [&](syllabix_patterns_result& made) {
    if (bytesMissing(bytes, length)) return failed(made, SYLLABIX_BAD_ARGUMENT, "the bytes are NULL");
    const ImportedPatternSet imported = importPatternSet(viewOf(bytes, length));
    if (!imported.error.empty()) return failed(made, SYLLABIX_BAD_PATTERNS, imported.error);
    made.text = patternFileText(imported.patterns);
    made.counts[SYLLABIX_COUNT_PATTERNS] = imported.patterns.size();
    made.counts[SYLLABIX_COUNT_EXCEPTION_WORDS] = imported.exceptionCount;
    made.counts[SYLLABIX_COUNT_MERGED] = imported.mergedCount;
    made.counts[SYLLABIX_COUNT_REPLACED] = imported.replacedCount;
    made.counts[SYLLABIX_COUNT_NOT_CLOSED] = imported.notClosedCount;
    for (std::string& line : shownImportReport(imported)) made.lines.push_back({0, SYLLABIX_LINE_REPORT, line});
    if (imported.patterns.empty()) {
      return failed(made, SYLLABIX_EMPTY_SET, "the import yields no pattern for the plug-in");
    }
    return SYLLABIX_OK;
  });
}

syllabix_status syllabix_patterns_check(const char* bytes, size_t length, syllabix_encoding passedEncoding,
                                        syllabix_patterns_result** result) {
  const int encoding = valueOf(passedEncoding);
  return withResult(result, [&](syllabix_patterns_result& made) {
    if (bytesMissing(bytes, length)) return failed(made, SYLLABIX_BAD_ARGUMENT, "the bytes are NULL");
    if (!knownEncoding(encoding)) {
      return failed(made, SYLLABIX_BAD_ARGUMENT, "unknown encoding " + std::to_string(encoding));
    }
    const PatternCheck check = checkPatternBytes(viewOf(bytes, length), textEncodingOf(encoding));
    takeReview(made, check.review);
    for (const PatternFinding& finding : check.findings) made.lines.push_back(lineOf(finding));
    return SYLLABIX_OK;
  });
}

syllabix_status syllabix_patterns_check_start(syllabix_encoding passedEncoding, syllabix_patterns_result** result) {
  const int encoding = valueOf(passedEncoding);
  return withResult(result, [&](syllabix_patterns_result& made) {
    if (!knownEncoding(encoding)) {
      return failed(made, SYLLABIX_BAD_ARGUMENT, "unknown encoding " + std::to_string(encoding));
    }
    std::vector<syllabix_patterns_result::Line>* lines = &made.lines;
    made.check = std::make_unique<PatternCheckReadings>(
        textEncodingOf(encoding), [lines](const PatternFinding& finding) { lines->push_back(lineOf(finding)); });
    made.counts[SYLLABIX_COUNT_READINGS_LEFT] = 2;
    return SYLLABIX_OK;
  });
}

syllabix_status syllabix_patterns_check_feed(syllabix_patterns_result* result, const char* bytes, size_t length,
                                             int end_of_reading) {
  if (result == nullptr) return SYLLABIX_BAD_ARGUMENT;
  // Each message fits in a string's own room (15 bytes): setting it asks for
  // no memory, so nothing can be thrown here.
  if (result->checkFailed) return failed(*result, SYLLABIX_NO_MEMORY, "out of memory");
  if (result->check == nullptr) return failed(*result, SYLLABIX_BAD_ARGUMENT, "not a check");
  if (bytesMissing(bytes, length)) return failed(*result, SYLLABIX_BAD_ARGUMENT, "bytes are NULL");
  PatternCheckReadings& check = *result->check;
  if (check.readingsLeft() == 0) return failed(*result, SYLLABIX_BAD_ARGUMENT, "no reading left");
  result->lines.clear();
  result->error.clear();
  try {
    check.feed(viewOf(bytes, length));
    if (end_of_reading != 0) {
      const bool first = check.readingsLeft() == 2;
      check.endReading();
      if (first) takeReview(*result, check.review());
    }
    result->counts[SYLLABIX_COUNT_READINGS_LEFT] = static_cast<std::size_t>(check.readingsLeft());
    return SYLLABIX_OK;
  } catch (...) {
    // Storage refused part way: the check can't go on.
    result->check.reset();
    result->checkFailed = true;
    result->lines.clear();
    result->counts[SYLLABIX_COUNT_READINGS_LEFT] = 0;
    return failed(*result, SYLLABIX_NO_MEMORY, "out of memory");
  }
}

syllabix_status syllabix_patterns_review(const char* bytes, size_t length, syllabix_patterns_result** result) {
  return withResult(result, [&](syllabix_patterns_result& made) {
    if (bytesMissing(bytes, length)) return failed(made, SYLLABIX_BAD_ARGUMENT, "the bytes are NULL");
    takeReview(made, reviewPatternBytes(viewOf(bytes, length)));
    return SYLLABIX_OK;
  });
}

syllabix_status syllabix_patterns_export(const char* name, syllabix_patterns_result** result) {
  return withResult(result, [&](syllabix_patterns_result& made) {
    if (name == nullptr) return failed(made, SYLLABIX_BAD_ARGUMENT, "the set's name is NULL");
    const NamedSet* set = findNamedSet(name);
    if (set == nullptr) {
      return failed(made, SYLLABIX_UNKNOWN_SET, "no named set \"" + std::string(name) + "\" (" + namedSetNames() + ")");
    }
    made.text = exportedPatternFile(*set);
    made.counts[SYLLABIX_COUNT_PATTERNS] = linesOf(made.text);
    return SYLLABIX_OK;
  });
}

syllabix_status syllabix_patterns_exceptions(const char* words, size_t length, syllabix_encoding passedEncoding,
                                             const char* base_set, const char* base_patterns, size_t base_length,
                                             syllabix_patterns_result** result) {
  const int encoding = valueOf(passedEncoding);
  return withResult(result, [&](syllabix_patterns_result& made) {
    if (bytesMissing(words, length)) return failed(made, SYLLABIX_BAD_ARGUMENT, "the words are NULL");
    if (!knownEncoding(encoding)) {
      return failed(made, SYLLABIX_BAD_ARGUMENT, "unknown encoding " + std::to_string(encoding));
    }
    std::int32_t highest = 0;
    if (base_patterns != nullptr) {
      highest = highestPatternFilePriority(std::string_view(base_patterns, base_length));
    } else {
      const char* name = base_set != nullptr ? base_set : defaultNamedSet().name;
      const NamedSet* set = findNamedSet(name);
      if (set == nullptr) {
        return failed(made, SYLLABIX_UNKNOWN_SET,
                      "no named set \"" + std::string(name) + "\" (" + namedSetNames() + ")");
      }
      highest = highestBuiltinPriority(*set);
    }
    const ExceptionWordList list = readExceptionWords(viewOf(words, length), textEncodingOf(encoding), highest);
    made.text = patternFileText(list.patterns);
    made.counts[SYLLABIX_COUNT_PATTERNS] = list.patterns.size();
    for (const ExceptionProblem& problem : list.problems) {
      made.lines.push_back({problem.line, SYLLABIX_LINE_PROBLEM, problem.text});
    }
    return SYLLABIX_OK;
  });
}

const char* syllabix_patterns_text(const syllabix_patterns_result* result, size_t* length) {
  if (length != nullptr) *length = result != nullptr ? result->text.size() : 0;
  return result != nullptr ? result->text.c_str() : "";
}

size_t syllabix_patterns_count(const syllabix_patterns_result* result, syllabix_patterns_counter counter) {
  const int at = valueOf(counter);
  return result != nullptr && at >= 0 && static_cast<std::size_t>(at) < counterCount ? result->counts[at] : 0;
}

size_t syllabix_patterns_line_count(const syllabix_patterns_result* result) {
  return result != nullptr ? result->lines.size() : 0;
}

syllabix_status syllabix_patterns_line(const syllabix_patterns_result* result, size_t index, size_t* line,
                                       syllabix_patterns_line_kind* kind, const char** text) {
  if (result == nullptr || index >= result->lines.size()) return SYLLABIX_BAD_ARGUMENT;
  const syllabix_patterns_result::Line& at = result->lines[index];
  if (line != nullptr) *line = at.line;
  if (kind != nullptr) *kind = at.kind;
  if (text != nullptr) *text = at.text.c_str();
  return SYLLABIX_OK;
}

size_t syllabix_patterns_warning_count(const syllabix_patterns_result* result) {
  return result != nullptr ? result->warnings.size() : 0;
}

syllabix_status syllabix_patterns_warning(const syllabix_patterns_result* result, size_t index,
                                          syllabix_patterns_warning_kind* kind, const char** charset,
                                          size_t* utf8_lines) {
  if (result == nullptr || index >= result->warnings.size()) return SYLLABIX_BAD_ARGUMENT;
  const syllabix_patterns_result::Warning& at = result->warnings[index];
  if (kind != nullptr) *kind = at.kind;
  if (charset != nullptr) *charset = at.charset.c_str();
  if (utf8_lines != nullptr) *utf8_lines = at.utf8Lines;
  return SYLLABIX_OK;
}

const char* syllabix_patterns_error(const syllabix_patterns_result* result) {
  return result != nullptr ? result->error.c_str() : "";
}

void syllabix_patterns_free(syllabix_patterns_result* result) { delete result; }

}  // extern "C"
