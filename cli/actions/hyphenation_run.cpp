#include "cli/actions/hyphenation_run.h"

#include <string>

#include "cli/io/exit_status.h"
#include "cli/io/files.h"
#include "cli/io/messages.h"

namespace syllabix::cli {
namespace {

// The set whose German pages count gsw (Swiss German) as German too.
constexpr const char swissSetName[] = "de-ch-1901";

struct ReviewFree {
  void operator()(syllabix_patterns_result* result) const { syllabix_patterns_free(result); }
};

// The set of an open, or the failure reported.
bool opened(syllabix_status status, syllabix_set* set, RunSet& run) {
  run.set.reset(set);
  if (status == SYLLABIX_OK) return true;
  if (status == SYLLABIX_NO_MEMORY) {
    reportMessage(messageOutOfMemory);
  } else {
    reportMessage(("Error: " + std::string(syllabix_errmsg(set))).c_str());
  }
  run.set.reset();
  return false;
}

}  // namespace

bool openRunSet(const HyphenationChoice& choice, RunSet& run) {
  run.leftMin = choice.leftMin;
  run.rightMin = choice.rightMin;
  syllabix_set* set = nullptr;
  if (choice.patternPath.empty()) {
    const syllabix_status status = syllabix_open_named(choice.setName.c_str(), &set);
    return opened(status, set, run);
  }

  // The file is read once: its warnings are told from its bytes, and the
  // set is built from the same bytes.
  std::string bytes;
  run.failure = readPatternFile(choice.patternPath, bytes);
  if (run.failure != exitOk) return false;
  run.failure = exitFailure;
  syllabix_patterns_result* made = nullptr;
  const syllabix_status reviewed = syllabix_patterns_review(bytes.data(), bytes.size(), &made);
  const std::unique_ptr<syllabix_patterns_result, ReviewFree> review(made);
  if (reviewed != SYLLABIX_OK) {
    reportMessage(messageOutOfMemory);
    return false;
  }
  reportPatternFileWarnings(choice.patternPath, review.get());
  const syllabix_status status = syllabix_open_memory(bytes.data(), bytes.size(), SYLLABIX_PATTERN_FILE, &set);
  if (status != SYLLABIX_EMPTY_SET) return opened(status, set, run);
  // Nothing breaks under the file: any set, with minimums no word reaches,
  // writes the text as it is, with the checks of its encoding.
  syllabix_close(set);
  set = nullptr;
  run.leftMin = unreachedMinimum;
  run.rightMin = unreachedMinimum;
  const syllabix_status builtin = syllabix_open_named("builtin", &set);
  return opened(builtin, set, run);
}

syllabix_options filterOptions(const HyphenationChoice& choice, const RunSet& run, syllabix_filter_kind kind) {
  syllabix_options options;
  syllabix_options_init(&options);
  options.encoding = choice.encoding;
  if (choice.hyphenGiven || (kind == SYLLABIX_FILTER_TEXT && !choice.strip)) {
    options.hyphen = choice.hyphen.data();
    options.hyphen_length = choice.hyphen.size();
  }
  options.left_min = run.leftMin;
  options.right_min = run.rightMin;
  options.strip = choice.strip ? 1 : 0;
  options.any_language = choice.ignoreLang ? 1 : 0;
  options.swiss_german = choice.patternPath.empty() && choice.setName == swissSetName ? 1 : 0;
  return options;
}

int openFilter(const RunSet& run, syllabix_filter_kind kind, const syllabix_options& options,
               const std::string& inputName, FilterHolder& filter) {
  syllabix_filter* made = nullptr;
  const syllabix_set* set = options.strip != 0 ? nullptr : run.set.get();
  const syllabix_status status = syllabix_filter_open(set, kind, &options, &made);
  filter.reset(made);
  return reportFilterFailure(filter.get(), status, inputName);
}

int reportFilterFailure(const syllabix_filter* filter, syllabix_status status, const std::string& inputName) {
  switch (status) {
    case SYLLABIX_OK:
      return exitOk;
    case SYLLABIX_BAD_TEXT: {
      // Points to -e latin-1.
      std::size_t offset = 0;
      const int byte = syllabix_filter_bad_byte(filter, &offset);
      if (byte < 0) break;
      reportMessage(
          formatted(messageInvalidUtf8, static_cast<unsigned long long>(offset), inputName.c_str(), byte).c_str());
      return exitUsage;
    }
    case SYLLABIX_NO_MEMORY:
      reportMessage(messageOutOfMemory);
      return exitFailure;
    case SYLLABIX_BAD_ARGUMENT:
      // The one the tool's options can give: --strip of a page.
      reportMessage(messageStripHyphenTooLong);
      return exitUsage;
    case SYLLABIX_UNKNOWN_CHARSET:
      reportMessage(formatted(messageUnknownPageCharset, inputName.c_str(), syllabix_filter_charset(filter)).c_str());
      return exitUsage;
    case SYLLABIX_HYPHEN_NOT_IN_CHARSET:
      reportMessage(
          formatted(messageHyphenNotInPageCharset, inputName.c_str(), syllabix_filter_charset(filter)).c_str());
      return exitUsage;
    default:
      break;
  }
  reportMessage(("Error: " + std::string(syllabix_filter_errmsg(filter))).c_str());
  return exitFailure;
}

}  // namespace syllabix::cli
