// Importing pattern sets of other programs into the plug-in's pattern file
// (Latin-1, one pattern per line, LF). Reads:
// - TeX pattern files: every \patterns{...} block, with % comments, in
//   UTF-8 (hyph-utf8) or with ^^ escapes (^^e4, ^^^^00e4, ^^M). In a file
//   that holds UTF-8 beyond ASCII, ^^e4 is U+00E4; otherwise ^^ codes from
//   0x80 up, like the bytes of a file that is not UTF-8, are 8-bit codes:
//   EC (T1) when a comment says "encoding: ec" or "t1", as the pTeX files
//   do (^^ff is ß there), Latin-1 otherwise.
//   The words of \hyphenation{...} become exception patterns at the end.
// - libhyphen dictionaries (.dic): the charset on the first line, then one
//   pattern per line; comments (% #), keyword lines and entries with "/"
//   (non-standard hyphenation) are left out. Of a dictionary with two
//   levels (compound patterns, NEXTLEVEL, hyphenation patterns) only the
//   hyphenation level is read: the plug-in has no compound level, and the
//   two merged into one set break inside words (Fort+s+chritt). A
//   dictionary not closed under substrings is counted: libhyphen applies
//   only the longest match at each position, so its breaks differ from
//   Liang's there (hyph_de_DE.dic: Ab+ar+bei+tung, Liang Ab+a+r+bei+tung).
// - Plain lists (.pat.txt and the like): patterns separated by white space,
//   in UTF-8; a list that is not UTF-8 is read as Latin-1.
//
// Upper case becomes lower case. A pattern with a symbol outside the
// alphabet cannot match in the plug-in and is left out, and so is one
// longer than a line of the pattern file holds, and one without any
// priority, which changes nothing; each kind is counted.
//
// In a TeX file or a dictionary, patterns with the same letters are merged,
// keeping the highest priority of each gap: that is what Liang's method
// gives when both are in the set (the maximum over all matches). A plain
// list is read as the plug-in reads a pattern file: a later pattern with
// the same letters replaces the earlier one (one without priorities takes
// it away), so an override appended to a list keeps its meaning.
//
// A file saved in UTF-16 (by its byte order mark or its NUL bytes) is
// read as the same text in UTF-8. A file that is no text (a control
// character other than white space and Ctrl-Z: a program, an image) is
// refused, and so is one that a console's code page has mis-decoded (its
// ä ö ü ß left out as the characters they became, õ ÷ ³ ▀ in code page
// 850), with the characters and their counts.
//
// Bytes in, values out: nothing is read from a file or printed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/text_encoding.h"
#include "engine/alphabet.h"

namespace syllabix::library {

enum class PatternSetFormat { texPatterns, hyphenDictionary, patternList };

struct LeftOutKind {
  std::string what;  // "patterns with è (U+00E8)", "keyword lines NEXTLEVEL"
  std::size_t count;
  char32_t symbol = 0;  // of "patterns with": the character; else 0
  bool operator==(const LeftOutKind& other) const { return what == other.what && count == other.count; }
};

struct ImportedPatternSet {
  PatternSetFormat format;
  std::vector<std::string> patterns;  // Latin-1, ready for the pattern file
  std::size_t exceptionCount;         // of them, the last ones from \hyphenation
  std::size_t mergedCount;            // patterns merged into an earlier one
  std::size_t replacedCount;          // lists: patterns that replaced an earlier one
  std::size_t notClosedCount;         // dictionaries: patterns not closed under substrings
  std::vector<LeftOutKind> leftOut;   // in the order first met
  std::vector<std::string> notes;     // how the file was read, when it matters
  std::string error;                  // not empty: nothing could be imported
};

// With Alphabet::ownLetters a pattern may hold any Latin-1 small letter, as
// the tool's named sets do; the plug-in's pattern files keep its alphabet.
ImportedPatternSet importPatternSet(std::string_view fileBytes, Alphabet alphabet = Alphabet::design);

// How a file was saved, as far as its first bytes tell: in UTF-16, as
// textFormOf tells it, or with old Mac line ends (CR and no LF).
enum class SavedForm { plain, utf16LittleEndian, utf16BigEndian, carriageReturnsOnly };
SavedForm savedFormOf(std::string_view firstBytes);

// Tells, over the characters of a text, whether they are a German pattern
// file's read in a DOS code page, as a console reads the bytes it is given
// (PowerShell 5 writes what its > captures so, in UTF-16): every character
// from U+0080 up is what one of ä ö ü ß Ä Ö Ü becomes in code page 850 (or
// 437), and one of them is no letter (÷ ³ ▀), so that a set of accented
// letters is not taken for one. A byte order mark is passed over.
class MisdecodingSurvey {
 public:
  void take(char32_t c);
  // 850 or 437, or 0 when the text does not look mis-decoded.
  int codePage() const;
  // The German letter whose Latin-1 byte the code page shows as c; 0 for none.
  static char32_t letterShownAs(char32_t c, int codePage);

 private:
  bool seen_ = false;
  bool allShown_[2] = {true, true};  // 850, 437
  bool nonLetter_[2] = {false, false};
};

// UTF-16 bytes as UTF-8 text, without the byte order mark; a lone
// surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::string_view bytes, bool bigEndian);

// The pattern file: each pattern and a line feed.
std::string patternFileText(const std::vector<std::string>& patterns);

// The lines for standard error: the notes, what was left out with counts,
// what was merged, and the number of patterns written.
std::vector<std::string> importReport(const ImportedPatternSet& imported);

// The report as --import-patterns shows it: of an import that yields no
// pattern, without its last line ("wrote 0 patterns").
std::vector<std::string> shownImportReport(const ImportedPatternSet& imported);

// True when the first line of a file names a libhyphen charset ("UTF-8",
// "ISO8859-1"): the file is a libhyphen dictionary.
bool isCharsetLine(std::string_view line);

// The first line of a file, without a byte order mark and trailing blanks.
std::string_view firstLine(std::string_view bytes);

// A text for a message, each control byte (NUL among them) shown as \xNN,
// since a message ends at a NUL.
std::string withControlsShown(std::string_view text);

// A character for a message: "è (U+00E8)", "apostrophe (U+0027)".
std::string shownCodePoint(char32_t c);

}  // namespace syllabix::library
