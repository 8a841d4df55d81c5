// What the engine will make of a pattern file, line by line. The file is
// read with the engine's own line rule (cutPatternLine) and its alphabet,
// so the findings follow the engine's rules by construction; a later
// pattern with the same letters replaces the earlier one, as in the trie.
//
// Found, by line number: symbols outside the alphabet (the engine leaves
// such a pattern out whole; a carriage return inside a line is one of
// them), lines cut at 1023 characters, patterns that replace an earlier one
// with the same letters, NUL bytes, blank lines, the point where Ctrl-Z ends
// the text, and a last line without a line ending. Besides them, what the
// plug-in would misread in the file as a whole: a file saved in UTF-16 or
// with CR line ends, a TeX source, a libhyphen dictionary, a file saved in
// UTF-8, a file that yields no pattern (the warnings of -p).
//
// The caller feeds the bytes in pieces of any size (PatternFileReading), and
// each finding goes to the caller as it is found: memory is a block of the
// file and the distinct letters of the patterns kept (their letters and
// about 40 bytes each), whatever the file's size. Nothing is read from a
// file or printed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/patterns/pattern_import.h"
#include "library/text/text_encoding.h"

namespace syllabix::library {

enum class PatternFindingKind {
  outsideAlphabet,  // a symbol the alphabet lacks: the engine leaves the pattern out
  cutAtLimit,       // 1023 characters without a line end: the rest is another pattern
  noLineEnding,     // the last line has no line feed
  ctrlZ,            // Ctrl-Z ends the text
  nulByte,          // a NUL ends the pattern
  blankLine,        // an empty pattern
  replacesEarlier,  // the same letters as an earlier pattern, which no longer counts
};

// One line that needs attention: "outside the alphabet: ...".
struct PatternFinding {
  std::uint64_t line;
  PatternFindingKind kind;
  std::string text;
};

// What one reading of a pattern file found.
struct PatternFileReview {
  std::uint64_t patterns = 0;           // reads that became patterns, as the engine counts them
  std::uint64_t effectivePatterns = 0;  // patterns in the trie at the end with letters and a priority
  std::uint64_t flaggedLines = 0;       // lines that need attention
  std::uint64_t truncatedReads = 0;     // reads the engine warns "pattern may be truncated" for
  bool texSource = false;               // a line holds \patterns{
  std::string dictionaryCharset;        // not empty: the first line names a libhyphen charset
  bool savedInUtf8 = false;
  SavedForm savedForm = SavedForm::plain;  // as the first bytes tell
  std::uint64_t utf8Lines = 0;          // reads that hold a UTF-8 character
  int misdecodedCodePage = 0;           // saved in UTF-16 or UTF-8 from a console's code page (MisdecodingSurvey)
};

// How the texts of findings show patterns: as Latin-1 in the output's
// encoding, or, for a file saved in UTF-8, as the UTF-8 characters they are.
struct PatternsShown {
  TextEncoding encoding = TextEncoding::latin1;
  bool bytesAreUtf8 = false;
};

using PatternFindingSink = std::function<void(const PatternFinding&)>;

class PatternFileCheck;

// One reading of a pattern file as the engine reads it, its bytes fed in
// pieces and then ended; each finding goes to onFinding (when there is one)
// as it is found. The pieces fill a block of 16 KiB, and lines are cut from
// it when it is full or the bytes end, so each read is cut from the same
// bytes whatever the pieces: the findings and the review are those of the
// bytes, not of how they were fed.
class PatternFileReading {
 public:
  PatternFileReading(PatternsShown shown, PatternFindingSink onFinding);
  PatternFileReading(const PatternFileReading&) = delete;
  PatternFileReading& operator=(const PatternFileReading&) = delete;
  ~PatternFileReading();

  void feed(std::string_view bytes);
  // The end of the bytes: the last findings, and the review of them all.
  // Nothing is fed after it.
  PatternFileReview end();

 private:
  std::unique_ptr<PatternFileCheck> check_;  // on the heap: it holds the block
};

enum class PatternFileWarningKind {
  savedInUtf16,
  carriageReturnsOnly,
  texSource,
  hyphenDictionary,
  savedInUtf8,
  noPattern,
  misdecoded,  // in UTF-16 or UTF-8 from a console's code page; the code page as its charset
};

// One thing the plug-in would misread in the file as a whole.
struct PatternFileWarning {
  PatternFileWarningKind kind;
  std::string charset;         // hyphenDictionary: the charset its first line names; misdecoded: the code page
  std::uint64_t utf8Lines = 0;  // savedInUtf8, misdecoded in UTF-8: the lines with a UTF-8 character; else 0
  bool operator==(const PatternFileWarning&) const = default;
};

// One warning per thing the plug-in would misread. A file saved in UTF-16
// or with CR line ends gets that one warning alone, since every other
// finding follows from it.
std::vector<PatternFileWarning> reviewWarnings(const PatternFileReview& review);

// The review of bytes at hand, without findings: what -p warns about.
PatternFileReview reviewPatternBytes(std::string_view bytes);

// --check-patterns over bytes at hand: the review, its warnings, and the
// findings of a second reading, in which a file saved in UTF-8 shows its
// UTF-8 characters. A file in UTF-16 has a NUL in every line, so its
// warning says it all and it gets no findings.
struct PatternCheck {
  PatternFileReview review;
  std::vector<PatternFileWarning> warnings;
  std::vector<PatternFinding> findings;
};
PatternCheck checkPatternBytes(std::string_view bytes, TextEncoding encoding);

// The same, fed a piece at a time: each reading is fed the bytes from
// their start, in pieces, and ended. After the first reading the review and
// its warnings are there; the second gives the findings to onFinding as
// they are found. A file in UTF-16 has the first reading alone.
class PatternCheckReadings {
 public:
  PatternCheckReadings(TextEncoding encoding, PatternFindingSink onFinding);

  // The readings still to be fed: 2, 1 or 0.
  int readingsLeft() const { return readingsLeft_; }
  // Nothing happens when no reading is left.
  void feed(std::string_view bytes);
  void endReading();
  // Of the first reading, once it has ended.
  const PatternFileReview& review() const { return review_; }

 private:
  TextEncoding encoding_;
  PatternFindingSink onFinding_;
  int readingsLeft_ = 2;
  PatternFileReview review_;
  std::unique_ptr<PatternFileReading> reading_;
};

}  // namespace syllabix::library
