// The tool's hyphenating actions: the default one, which hyphenates each
// TEXT, the files of -f or standard input (as text, or with --html as
// pages), and --epub, which makes a new book. Both take the request the
// command line made and do their work through libsyllabix's set and
// streaming filter; output goes to standard output (which -o makes its
// file), messages to standard error; each gives the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "syllabix/syllabix.h"

namespace syllabix::cli {

// What the two actions share: the set, the hyphen and the minimums, and
// how a page is read.
struct HyphenationChoice {
  std::string patternPath;          // -p; empty: the named set
  std::string setName = "builtin";  // --set
  std::string hyphen = "+";         // -c, already in the run's encoding
  bool hyphenGiven = false;         // -c was given (a page's default is &shy;, a book's U+00AD)
  std::int32_t leftMin = 2;
  std::int32_t rightMin = 2;
  syllabix_encoding encoding = SYLLABIX_UTF8;
  bool encodingGiven = false;  // -e was given (else a page's own charset counts)
  bool strip = false;          // --strip: take the hyphens out
  bool ignoreLang = false;     // --ignore-lang: every language of a page gets breaks
};

// The default action.
struct TextRequest {
  HyphenationChoice choice;
  bool html = false;                   // --html
  std::vector<std::string> texts;      // in the run's encoding; none: the files, or standard input
  std::vector<std::string> textFiles;  // -f, in order; "-" is standard input
};
int hyphenateTexts(const TextRequest& request);

// --epub BOOK.
// The most a book's entries may take decompressed unless --max-book-size
// says otherwise: its documents are held in memory, and a few megabytes of
// zip can claim gigabytes.
inline constexpr std::uint64_t defaultLargestBook = std::uint64_t{1} << 30;

struct BookRequest {
  HyphenationChoice choice;
  std::string book;
  std::string outputPath;  // -o; empty or "-": standard output, which must not be a terminal
  std::uint64_t largestBook = defaultLargestBook;  // --max-book-size, in bytes
};
int hyphenateBook(const BookRequest& request);

}  // namespace syllabix::cli
