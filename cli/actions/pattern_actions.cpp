// The pattern actions over libsyllabix's pattern tools (syllabix.h, "The
// pattern tools"): the files are read here, the library makes the outcome,
// and the outcome is printed here with the tool's message texts.
#include "cli/actions/pattern_actions.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/actions/filter_source.h"
#include "cli/io/console.h"
#include "cli/io/exit_status.h"
#include "cli/io/files.h"
#include "cli/io/messages.h"

namespace syllabix::cli {
namespace {

// A result of the pattern tools, freed at the end of its scope.
struct HeldResult {
  HeldResult() = default;
  HeldResult(const HeldResult&) = delete;
  HeldResult& operator=(const HeldResult&) = delete;
  ~HeldResult() { syllabix_patterns_free(result); }
  syllabix_patterns_result* result = nullptr;
};

std::string_view textOf(const syllabix_patterns_result* result) {
  std::size_t length = 0;
  const char* text = syllabix_patterns_text(result, &length);
  return std::string_view(text, length);
}

// The text of line index of the result, with its line number.
const char* lineText(const syllabix_patterns_result* result, std::size_t index, std::size_t* line) {
  const char* text = "";
  syllabix_patterns_line(result, index, line, nullptr, &text);
  return text;
}

// What the tool says of a status that no file of the run explains: storage
// refused, or a request that the command line would not make (a set that
// is not there).
int reportLibraryFailure(syllabix_status status, const syllabix_patterns_result* result) {
  if (status == SYLLABIX_NO_MEMORY) {
    reportMessage(messageOutOfMemory);
    return exitFailure;
  }
  reportMessage((std::string("Error: ") + syllabix_patterns_error(result)).c_str());
  return exitUsage;
}

// A pattern file's line end where the tool runs: CR LF on Windows, as
// every text file there ends its lines (and the release's patterns\*.pat),
// LF elsewhere.
#if defined(_WIN32)
constexpr std::string_view patternLineEnd = "\r\n";
#else
constexpr std::string_view patternLineEnd = "\n";
#endif

// The pattern file text (Latin-1, LF line ends) a line at a time through
// standard output's buffer, each line with patternLineEnd. One write of
// the whole text would go past the buffer to the pipe, and on Windows a
// pipe closed early then fails as EINVAL with no broken pipe to tell it by
// (tests/windows/tool_output_test.sh).
bool writeLines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end;
    if (!writeOutput(stdout, text.substr(0, length), SYLLABIX_LATIN1)) return false;
    if (end != std::string_view::npos && !writeOutput(stdout, patternLineEnd, SYLLABIX_LATIN1)) return false;
    text.remove_prefix(end == std::string_view::npos ? length : length + 1);
  }
  return std::fflush(stdout) == 0;
}

// The same, false after reporting the failure.
bool writeWhole(std::string_view text) {
  if (writeLines(text)) return true;
  reportCantWrite();
  return false;
}

// A line of --check-patterns' report, its patterns shown in encoding.
void writeReportLine(const std::string& line, syllabix_encoding encoding) { writeOutput(stdout, line + "\n", encoding); }

// Standard input copied to a temporary file, which can be read twice; none
// after reporting what failed.
FileHolder copyOfStandardInput() {
  FileHolder copy(openTemporaryFile());
  if (copy == nullptr) {
    reportCantRead(standardInputName, errno);
    return copy;
  }
  std::vector<char> block(64 * 1024);
  std::size_t count;
  while ((count = std::fread(block.data(), 1, block.size(), stdin)) > 0) {
    if (std::fwrite(block.data(), 1, count, copy.get()) != count) {
      reportCantRead(standardInputName, errno);
      return nullptr;
    }
  }
  if (std::ferror(stdin) || std::fflush(copy.get()) != 0) {
    reportCantRead(standardInputName, errno);
    return nullptr;
  }
  std::rewind(copy.get());
  return copy;
}

// Writes the findings of the check's last feed, "NAME:LINE: TEXT".
void writeFindings(const syllabix_patterns_result* check, const std::string& name, syllabix_encoding encoding) {
  for (std::size_t i = 0; i < syllabix_patterns_line_count(check); ++i) {
    std::size_t line = 0;
    const char* text = lineText(check, i, &line);
    writeReportLine(name + ":" + std::to_string(line) + ": " + text, encoding);
  }
}

// One reading of the open file, from its start, fed to the check a block
// at a time with each feed's findings written as they come. The block is
// the check's own size: the findings a feed holds are those of 16 KiB.
// False after reporting what failed.
bool feedReading(std::FILE* file, const std::string& name, syllabix_patterns_result* check,
                 syllabix_encoding encoding) {
  std::rewind(file);
  std::vector<char> block(16 * 1024);
  for (;;) {
    const std::size_t count = std::fread(block.data(), 1, block.size(), file);
    if (count < block.size() && std::ferror(file)) {
      reportCantRead(name, errno != 0 ? errno : EIO);
      return false;
    }
    const bool atEnd = count < block.size();
    const syllabix_status status = syllabix_patterns_check_feed(check, block.data(), count, atEnd ? 1 : 0);
    if (status != SYLLABIX_OK) {
      reportLibraryFailure(status, check);
      return false;
    }
    writeFindings(check, name, encoding);
    if (atEnd) return true;
  }
}

}  // namespace

int exportPatterns(const ExportRequest& request) {
  HeldResult exported;
  const syllabix_status status = syllabix_patterns_export(request.setName.c_str(), &exported.result);
  if (status != SYLLABIX_OK) return reportLibraryFailure(status, exported.result);
  if (writeLines(textOf(exported.result))) return exitOk;
  reportCantWrite();
  return exitFailure;
}

// The file is read twice (the check's two readings): what it is as a whole
// comes first, then its lines in the file's own encoding. Memory stays
// within a block whatever the file's size.
int checkPatterns(const CheckRequest& request) {
  FileHolder file = openInputFile(request.file, messageCantOpenPatternFile);
  if (file == nullptr) return exitFailure;
  if (file.get() == stdin) {
    file = copyOfStandardInput();
    if (file == nullptr) return exitFailure;
  }
  // Each reading rewinds the file.
  char start[8];
  const std::size_t started = std::fread(start, 1, sizeof start, file.get());
  if (refusedAsSetImage(std::string_view(start, started), inputName(request.file))) return exitUsage;
  HeldResult check;
  const syllabix_status status = syllabix_patterns_check_start(request.encoding, &check.result);
  if (status != SYLLABIX_OK) return reportLibraryFailure(status, check.result);
  const std::string name = inputName(request.file);
  // The first reading finds what the file is; the second, when there is
  // one, lists its lines.
  if (!feedReading(file.get(), name, check.result, request.encoding)) return exitFailure;
  for (std::size_t i = 0; i < syllabix_patterns_warning_count(check.result); ++i) {
    syllabix_patterns_warning_kind kind = SYLLABIX_WARNING_NO_PATTERN;
    const char* charset = "";
    std::size_t utf8Lines = 0;
    syllabix_patterns_warning(check.result, i, &kind, &charset, &utf8Lines);
    writeReportLine(patternFileWarningText(kind, charset, utf8Lines, request.file, true), SYLLABIX_UTF8);
  }
  while (syllabix_patterns_count(check.result, SYLLABIX_COUNT_READINGS_LEFT) > 0) {
    if (!feedReading(file.get(), name, check.result, request.encoding)) return exitFailure;
  }
  // The patterns the engine keeps, as "yields no pattern" counts them.
  const auto patterns =
      static_cast<unsigned long long>(syllabix_patterns_count(check.result, SYLLABIX_COUNT_EFFECTIVE_PATTERNS));
  const auto flagged =
      static_cast<unsigned long long>(syllabix_patterns_count(check.result, SYLLABIX_COUNT_FLAGGED_LINES));
  const char* patternWord = patterns == 1 ? "pattern" : "patterns";
  if (flagged == 0) {
    writeReportLine(formatted("%s: %llu %s kept, no line needs attention", name.c_str(), patterns, patternWord),
                    SYLLABIX_UTF8);
  } else {
    writeReportLine(formatted("%s: %llu %s kept, %llu %s attention", name.c_str(), patterns, patternWord, flagged,
                              flagged == 1 ? "line needs" : "lines need"),
                    SYLLABIX_UTF8);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    reportCantWrite();
    return exitFailure;
  }
  return flagged == 0 ? exitOk : exitFailure;
}

int importPatterns(const ImportRequest& request) {
  HeldResult imported;
  syllabix_status status;
  {
    std::string bytes;
    if (!readInputFile(request.file, messageCantOpenPatternFile, bytes)) return exitFailure;
    status = syllabix_patterns_import(bytes.data(), bytes.size(), &imported.result);
  }
  const std::string name = inputName(request.file);
  if (status == SYLLABIX_BAD_PATTERNS) {
    reportMessage(("Error: " + name + ": " + syllabix_patterns_error(imported.result)).c_str());
    return exitUsage;
  }
  if (status != SYLLABIX_OK && status != SYLLABIX_EMPTY_SET) return reportLibraryFailure(status, imported.result);
  for (std::size_t i = 0; i < syllabix_patterns_line_count(imported.result); ++i) {
    reportMessage(lineText(imported.result, i, nullptr));
  }
  if (status == SYLLABIX_EMPTY_SET) {
    reportMessage(formatted(messageImportYieldsNothing, name.c_str()).c_str());
    return exitFailure;
  }
  return writeWhole(textOf(imported.result)) ? exitOk : exitFailure;
}

int writeExceptionPatterns(const ExceptionsRequest& request) {
  if (request.file == "-" && request.patternPath == "-") {
    reportUsageError("--exceptions and --patterns can't both read standard input");
    return exitUsage;
  }
  std::string patterns;
  if (!request.patternPath.empty() &&
      !readInputFile(request.patternPath, messageCantOpenPatternFile, patterns)) {
    return exitFailure;
  }
  if (refusedAsSetImage(patterns, inputName(request.patternPath))) return exitUsage;
  std::string words;
  if (!readInputFile(request.file, messageCantOpenWordList, words)) return exitFailure;
  // A list saved in UTF-16 (Notepad's "Unicode") is read as its text.
  int decoded = exitOk;
  const syllabix_encoding encoding =
      decodeTextForm(words, inputName(request.file), decoded) ? SYLLABIX_UTF8 : request.encoding;
  if (decoded != exitOk) return decoded;
  HeldResult made;
  const bool aboveFile = !request.patternPath.empty();
  const syllabix_status status = syllabix_patterns_exceptions(
      words.data(), words.size(), encoding, request.setName.c_str(), aboveFile ? patterns.data() : nullptr,
      patterns.size(), &made.result);
  if (status != SYLLABIX_OK) return reportLibraryFailure(status, made.result);
  const std::string name = inputName(request.file);
  const std::size_t problems = syllabix_patterns_line_count(made.result);
  for (std::size_t i = 0; i < problems; ++i) {
    std::size_t line = 0;
    const char* text = lineText(made.result, i, &line);
    const std::string where = line != 0 ? "line " + std::to_string(line) + ": " : std::string();
    reportMessage(("WARNING: " + name + ", " + where + text).c_str());
  }
  if (!writeWhole(textOf(made.result))) return exitFailure;
  return problems == 0 ? exitOk : exitUsage;
}

}  // namespace syllabix::cli
