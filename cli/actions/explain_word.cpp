// --explain WORD, laid out as TeX shows patterns: the framed word with a
// gap field before each symbol, each pattern under the symbols it covers.
//   word     .   S i l b e n .
//               1s                  line 12
//                 i l1b             line 3456
//   max      .   S i1l b e n .
//   result   Sil+ben
// A symbol is one character wide (every letter of a set is one code point),
// a gap field as wide as the longest priority written.
#include "cli/actions/explain_word.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/actions/hyphenation_run.h"
#include "cli/io/console.h"
#include "cli/io/exit_status.h"
#include "cli/io/files.h"
#include "cli/io/messages.h"
#include "syllabix/syllabix.h"

namespace syllabix::cli {
namespace {

struct ExplanationFree {
  void operator()(syllabix_explanation* explanation) const { syllabix_explanation_free(explanation); }
};
using ExplanationHolder = std::unique_ptr<syllabix_explanation, ExplanationFree>;

struct ReviewFree {
  void operator()(syllabix_patterns_result* result) const { syllabix_patterns_free(result); }
};

constexpr const char labelWord[] = "word     ";
constexpr const char labelNone[] = "         ";
constexpr const char labelMax[] = "max      ";
constexpr const char labelResult[] = "result   ";

// One row over the framed word's gaps and symbols: cells[2p] is gap p's
// field, cells[2p + 1] symbol p; empty cells are blanks.
class Row {
 public:
  Row(std::size_t symbols, std::size_t gapWidth) : cells_(2 * symbols + 1), gapWidth_(gapWidth) {}
  void gap(std::size_t p, int value) {
    if (value != 0 && 2 * p < cells_.size()) cells_[2 * p] = std::to_string(value);
  }
  void symbol(std::size_t p, const std::string& text) {
    if (2 * p + 1 < cells_.size()) cells_[2 * p + 1] = text;
  }
  // The row, and its width in characters.
  std::string text(std::size_t& width) const {
    std::string out;
    width = 0;
    std::size_t blanks = 0;  // held back until something follows them
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const std::size_t cellWidth = i % 2 == 0 ? gapWidth_ : 1;
      const std::string& cell = cells_[i];
      if (cell.empty()) {
        blanks += cellWidth;
        continue;
      }
      // A gap's digits stand right next to the symbol after them.
      const std::size_t lead = i % 2 == 0 ? cellWidth - std::min(cellWidth, cell.size()) : 0;
      blanks += lead;
      out.append(blanks, ' ');
      width += blanks;
      blanks = 0;
      out += cell;
      width += i % 2 == 0 ? cellWidth - lead : 1;
    }
    return out;
  }

 private:
  std::vector<std::string> cells_;
  std::size_t gapWidth_;
};

int badWord(const syllabix_explanation* explanation, syllabix_status status) {
  if (status == SYLLABIX_NO_MEMORY) {
    reportMessage(messageOutOfMemory);
    return exitFailure;
  }
  reportMessage(("Error: --explain: " + std::string(syllabix_explanation_error(explanation))).c_str());
  return status == SYLLABIX_BAD_TEXT ? exitUsage : exitFailure;
}

}  // namespace

int explainWord(const ExplainRequest& request) {
  const HyphenationChoice& choice = request.choice;
  RunSet run;
  std::string patternBytes;
  bool nothingBreaks = false;  // -p names a file with no priority: no pattern matches
  if (choice.patternPath.empty()) {
    if (!openRunSet(choice, run)) return run.failure;
  } else {
    // As openRunSet does, keeping the bytes for the patterns' lines.
    const int read = readPatternFile(choice.patternPath, patternBytes);
    if (read != exitOk) return read;
    syllabix_patterns_result* made = nullptr;
    const syllabix_status reviewed = syllabix_patterns_review(patternBytes.data(), patternBytes.size(), &made);
    const std::unique_ptr<syllabix_patterns_result, ReviewFree> review(made);
    if (reviewed != SYLLABIX_OK) {
      reportMessage(messageOutOfMemory);
      return exitFailure;
    }
    reportPatternFileWarnings(choice.patternPath, review.get());
    syllabix_set* set = nullptr;
    syllabix_status status = syllabix_open_memory(patternBytes.data(), patternBytes.size(), SYLLABIX_PATTERN_FILE, &set);
    if (status == SYLLABIX_EMPTY_SET) {
      syllabix_close(set);
      set = nullptr;
      nothingBreaks = true;
      status = syllabix_open_named("builtin", &set);
    }
    run.set.reset(set);
    if (status != SYLLABIX_OK) {
      reportMessage(status == SYLLABIX_NO_MEMORY ? messageOutOfMemory
                                                 : ("Error: " + std::string(syllabix_errmsg(set))).c_str());
      return exitFailure;
    }
  }

  syllabix_explanation* made = nullptr;
  const syllabix_status status = syllabix_explain(run.set.get(), request.word.data(), request.word.size(),
                                                  choice.encoding, choice.leftMin, choice.rightMin, &made);
  const ExplanationHolder explanation(made);
  if (status != SYLLABIX_OK) return badWord(explanation.get(), status);
  if (!patternBytes.empty()) syllabix_explanation_locate(explanation.get(), patternBytes.data(), patternBytes.size());

  const syllabix_explanation* e = explanation.get();
  const std::size_t letters = syllabix_explanation_letter_count(e);
  const std::size_t symbols = letters + 2;
  const std::size_t matches = nothingBreaks ? 0 : syllabix_explanation_match_count(e);
  std::size_t gapWidth = 1;
  for (std::size_t m = 0; m < matches; ++m) {
    std::size_t count = 0;
    syllabix_explanation_match(e, m, nullptr, nullptr, &count, nullptr);
    for (std::size_t g = 0; g <= count; ++g) {
      gapWidth = std::max(gapWidth, std::to_string(syllabix_explanation_priority(e, m, g)).size());
    }
  }

  std::vector<std::string> lines;
  std::vector<std::size_t> widths;
  std::vector<std::size_t> sourceLines;
  std::size_t widest = 0;
  const auto add = [&](const Row& row, const char* label, std::size_t sourceLine) {
    std::size_t width = 0;
    lines.push_back(label + row.text(width));
    widths.push_back(width);
    sourceLines.push_back(sourceLine);
    widest = std::max(widest, width);
  };

  Row framed(symbols, gapWidth);
  for (std::size_t p = 0; p < symbols; ++p) framed.symbol(p, syllabix_explanation_symbol(e, p));
  add(framed, labelWord, 0);
  for (std::size_t m = 0; m < matches; ++m) {
    const char* pattern = nullptr;
    std::size_t start = 0, count = 0, line = 0;
    syllabix_explanation_match(e, m, &pattern, &start, &count, &line);
    // The pattern's symbols, one character each, read from its text.
    Row row(symbols, gapWidth);
    const std::string text = pattern;
    std::size_t at = 0;
    for (std::size_t j = 0; j <= count; ++j) {
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      row.gap(start + j, syllabix_explanation_priority(e, m, j));
      if (j == count) break;
      std::size_t size = 1;
      const auto lead = static_cast<unsigned char>(text[at]);
      if (choice.encoding == SYLLABIX_UTF8) size = lead < 0xE0 ? (lead < 0x80 ? 1 : 2) : (lead < 0xF0 ? 3 : 4);
      row.symbol(start + j, text.substr(at, size));
      at += size;
    }
    add(row, labelNone, line);
  }
  Row maxima(symbols, gapWidth);
  for (std::size_t p = 0; p < symbols; ++p) {
    maxima.symbol(p, syllabix_explanation_symbol(e, p));
    if (!nothingBreaks) maxima.gap(p, syllabix_explanation_maximum(e, p));
  }
  maxima.gap(symbols, nothingBreaks ? 0 : syllabix_explanation_maximum(e, symbols));
  add(maxima, labelMax, 0);

  std::string result = labelResult;
  for (std::size_t k = 0; k < letters; ++k) {
    if (k > 0 && !nothingBreaks && syllabix_explanation_break(e, k) != 0) result += choice.hyphen;
    result += syllabix_explanation_symbol(e, k + 1);
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (sourceLines[i] != 0) {
      line.append(widest - widths[i] + 2, ' ');
      line += "line " + std::to_string(sourceLines[i]);
    }
    line += '\n';
    if (!writeOutput(stdout, line, choice.encoding)) {
      reportCantWrite();
      return exitFailure;
    }
  }
  result += '\n';
  if (!writeOutput(stdout, result, choice.encoding) || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    reportCantWrite();
    return exitFailure;
  }
  return exitOk;
}

}  // namespace syllabix::cli
