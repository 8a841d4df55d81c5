// What the two hyphenating actions share: the run's set, opened once
// through libsyllabix from the named set or the pattern file of -p, the
// options their filters take from the choice, and the tool's message for a
// filter that failed.
#pragma once

#include <memory>
#include <string>

#include "cli/actions/text_actions.h"
#include "cli/io/exit_status.h"
#include "syllabix/syllabix.h"

namespace syllabix::cli {

struct SetCloser {
  void operator()(syllabix_set* set) const { syllabix_close(set); }
};
using SetHolder = std::unique_ptr<syllabix_set, SetCloser>;

struct FilterCloser {
  void operator()(syllabix_filter* filter) const { syllabix_filter_close(filter); }
};
using FilterHolder = std::unique_ptr<syllabix_filter, FilterCloser>;

// The minimums that no word reaches: a run with them breaks nothing.
inline constexpr int unreachedMinimum = 0x7FFFFFFF;

// The run's set and the minimums to hyphenate with: the named set of the
// choice, or the pattern file of -p, read once, after what the plug-in
// would misread in it is told from the same bytes ("WARNING: ..."). A file
// under which nothing breaks (no pattern, or none with a priority), which
// the library refuses as a set, is hyphenated as the plug-in does: the
// text goes through a filter that breaks nothing.
struct RunSet {
  SetHolder set;
  int leftMin = 2;
  int rightMin = 2;
  int failure = exitFailure;  // the exit status once opening failed
};

// False after reporting "Error: can't open pattern file: PATH: REASON",
// "Error: can't read NAME: REASON" or "Error: out of memory", or that -p
// names a set image (failure is then exitUsage).
bool openRunSet(const HyphenationChoice& choice, RunSet& run);

// The options of the choice for a filter of the kind, with the run's
// minimums; the hyphen points into choice. For a text the hyphen of -c
// (default "+"); for a page or a book without -c the library's default
// (the page's "&shy;"); stripped without -c, every soft hyphen.
syllabix_options filterOptions(const HyphenationChoice& choice, const RunSet& run, syllabix_filter_kind kind);

// Opens the filter of the kind over the run's set (none with --strip).
// Gives the exit status: exitOk, or that of the failure, after reporting
// it as reportFilterFailure does.
int openFilter(const RunSet& run, syllabix_filter_kind kind, const syllabix_options& options,
               const std::string& inputName, FilterHolder& filter);

// The tool's message for the filter's failure with status, which names
// its input; gives the exit status (exitOk for SYLLABIX_OK).
int reportFilterFailure(const syllabix_filter* filter, syllabix_status status, const std::string& inputName);

}  // namespace syllabix::cli
