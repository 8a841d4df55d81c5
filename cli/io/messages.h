// The tool's messages: every text goes to standard error as one line
// prefixed with "syllabix: ". A message that begins with "Error: " is remembered, so
// that a run which reported one cannot end with status 0.
//
// The tool's texts are named here once; the code and the tests use these
// names. A message
// about a file is the text, the file's name and the system's reason:
//   Error: can't open pattern file: x.pat: No such file or directory
//   Error: can't read /proc/self/mem: Input/output error
#pragma once

#include <cstdint>
#include <string>

#include "syllabix/syllabix.h"

namespace syllabix::cli {

// Storage that can't be had, for any action.
inline constexpr const char messageOutOfMemory[] = "Error: out of memory";
// Heads of "HEAD: NAME: REASON".
inline constexpr const char messageCantOpenPatternFile[] = "Error: can't open pattern file";
// -p or --check-patterns on a set image (library/sets/images); %s is the
// file, then "set image" or "packed set image".
inline constexpr const char messageSetImageIsNoPatternFile[] =
    "Error: %s is a %s, not a pattern file: -p and --check-patterns read the plug-in's pattern files, and a set "
    "image opens through the library (syllabix_open_file with SYLLABIX_SET_IMAGE)";
// A pattern file whose last line has no line feed, as the plug-in says it.
inline constexpr const char messagePatternMayBeTruncated[] = "WARNING: pattern may be truncated";
inline constexpr const char messageCantOpenWordList[] = "Error: can't open word list";
inline constexpr const char messageCantOpenTextFile[] = "Error: can't open text file";
// Heads of "HEAD NAME: REASON".
inline constexpr const char messageCantRead[] = "Error: can't read";
inline constexpr const char messageCantWrite[] = "Error: can't write";
// The reason for a file that opens but is not a regular file.
inline constexpr const char reasonNotARegularFile[] = "not a regular file";
// The name of the two standard streams, and of the file "-".
inline constexpr const char standardInputName[] = "standard input";
inline constexpr const char standardOutputName[] = "standard output";
// Input that is not UTF-8: the offset, the input's name and the byte, and
// the option for the other text format that German texts come in.
inline constexpr const char messageInvalidUtf8[] =
    "Error: invalid UTF-8 at byte offset %llu of %s (0x%02X); use -e latin-1 for a Latin-1 (Windows-1252) text";
// A text saved in UTF-16 (read so by its byte order mark or its NULs)
// that holds half a character: a lone surrogate at the offset, or an odd
// byte at the end.
inline constexpr const char messageInvalidUtf16[] =
    "Error: invalid UTF-16 at byte offset %llu of %s (a surrogate without its other half)";
inline constexpr const char messageUtf16CutShort[] =
    "Error: %s ends inside a UTF-16 character (an odd number of bytes)";
// --strip matches its hyphen string with the reads' lookahead.
inline constexpr const char messageStripHyphenTooLong[] = "Error: --strip takes a hyphen of at most 64 bytes";
// A page that declares an encoding the tool does not read: the input's
// name and the label; and a hyphen that the declared one can't show.
inline constexpr const char messageUnknownPageCharset[] =
    "Error: %s declares the charset '%s', which syllabix does not read; give -e utf-8 or -e latin-1 to read it "
    "as one of those";
inline constexpr const char messageHyphenNotInPageCharset[] =
    "Error: the hyphen can't be written in the charset of %s ('%s'); give -e to choose the encoding";
// --epub: the book's path first, then the entry and the reason.
inline constexpr const char messageNoEpubInThisBuild[] = "Error: this build of syllabix reads no EPUB (built without libzip)";
// libzip is loaded when --epub first needs it; %s is the loader's reason.
inline constexpr const char messageZipLibraryNotLoaded[] = "Error: --epub needs libzip (Debian package libzip4): %s";
inline constexpr const char messageBookToTerminal[] =
    "Error: --epub writes a zip file; give -o OUT.epub, or send standard output to a file";
inline constexpr const char messageBookUnreadable[] = "Error: can't read the book %s: %s";
inline constexpr const char messageBookEntryOutside[] =
    "Error: %s names the entry '%s', which lies outside the book; nothing is written";
inline constexpr const char messageBookEntryMissing[] = "Error: %s has no entry %s, so it is no EPUB";
inline constexpr const char messageBookEntryUnreadable[] = "Error: %s: can't read the entry %s: %s";
inline constexpr const char messageBookNotWellFormed[] = "Error: %s: %s is not well-formed XML: %s";
inline constexpr const char messageBookNoPackage[] = "Error: %s: META-INF/container.xml names no package document";
inline constexpr const char messageBookSpineItemMissing[] = "Error: %s: the spine names '%s', which the manifest lacks";
inline constexpr const char messageBookHyphenSpoils[] =
    "Error: the hyphen of -c leaves %s no well-formed XHTML (%s); the soft hyphen U+00AD, the default, is safe";
inline constexpr const char messageBookNotWritten[] = "Error: can't make the new book: %s";
inline constexpr const char messageBookTooLarge[] =
    "Error: %s takes %s decompressed, more than the %s that --epub reads (--max-book-size sets it); nothing "
    "is written";
inline constexpr const char messageBookDamaged[] = "Error: %s is damaged: %s; nothing is written";
inline constexpr const char messageBookEncrypted[] =
    "Error: %s: the entry %s is encrypted, and --epub reads no encrypted book; nothing is written";
// A book with nothing to hyphenate is copied as it is, as a pattern file
// that yields no pattern hyphenates nothing.
inline constexpr const char warningBookNothingToHyphenate[] = "WARNING: %s: %s, so nothing is hyphenated";
// After every usage error.
inline constexpr const char usageHint[] = "; try 'syllabix --help'";
// Started without arguments at a console; %s is the key that ends the input.
inline constexpr const char noteReadingKeyboard[] =
    "reading text from the keyboard, each line hyphenated as it is typed; end it with %s (syllabix --help "
    "shows the options)";

// What -p says about a file the plug-in would misread (each with its
// fix), and what an import says when it yields nothing.
inline constexpr const char warningTexSource[] =
    "WARNING: %s is a TeX source (\\patterns{...}), but the plug-in reads every line of a pattern file as one "
    "pattern; make a pattern file of it with: syllabix --import-patterns %s -o OUT.pat";
inline constexpr const char warningHyphenDictionary[] =
    "WARNING: %s is a libhyphen dictionary (its first line names the charset %s), but the plug-in reads every "
    "line of a pattern file as one pattern; make a pattern file of it with: syllabix --import-patterns %s -o "
    "OUT.pat";
inline constexpr const char warningSavedInUtf8[] =
    "WARNING: %s is saved in UTF-8, but a pattern file is Latin-1 (\xC3\xA4 is the one byte 0xE4, not 0xC3 0xA4): "
    "lines with UTF-8 characters, which will not match: %llu; convert it with: syllabix --import-patterns %s -o "
    "OUT.pat";
inline constexpr const char warningNoPattern[] =
    "WARNING: %s yields no pattern, so nothing is hyphenated; see why with: syllabix --check-patterns %s";
inline constexpr const char warningNoPatternChecked[] = "WARNING: %s yields no pattern, so nothing is hyphenated";
inline constexpr const char warningSavedInUtf16[] =
    "WARNING: %s is saved in UTF-16 (\"Unicode\"), but a pattern file is Latin-1, one byte per character; convert "
    "it with: syllabix --import-patterns %s -o OUT.pat";
inline constexpr const char warningMisdecoded[] =
    "WARNING: %s looks mis-decoded: it is saved in UTF-16, and its \xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\x9F became what "
    "code page %s shows for their bytes (\xC3\xB5 \xC3\xB7 \xC2\xB3 \xE2\x96\x80 in 850), as when PowerShell's > captures "
    "the tool's output; make it again with -o instead of >: syllabix --export-patterns -o %s";
inline constexpr const char warningMisdecodedUtf8[] =
    "WARNING: %s looks mis-decoded: it is saved in UTF-8, and its \xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\x9F became what "
    "code page %s shows for their bytes (\xC3\xB5 \xC3\xB7 \xC2\xB3 \xE2\x96\x80 in 850), as when PowerShell 7's > "
    "captures the tool's output; make it again with -o instead of >: syllabix --export-patterns -o %s";
inline constexpr const char warningCarriageReturnsOnly[] =
    "WARNING: %s ends its lines with CR alone (old Mac), but the plug-in ends a line at LF, so its lines run "
    "together; convert it with: syllabix --import-patterns %s -o OUT.pat";
inline constexpr const char messageImportYieldsNothing[] = "Error: %s yields no pattern for the plug-in";

// The text of a warning about a pattern file as a whole
// (syllabix_patterns_warning), for -p or (checking) for the report of
// --check-patterns, which does not point to itself. The fixes name path as
// given ("-" for standard input).
std::string patternFileWarningText(syllabix_patterns_warning_kind kind, const std::string& charset,
                                   std::uint64_t utf8Lines, const std::string& path, bool checking);

// -p: reports the warnings of the file's review (syllabix_patterns_review),
// then "WARNING: pattern may be truncated" when building the set from the
// file's bytes gives it.
void reportPatternFileWarnings(const std::string& path, const syllabix_patterns_result* review);

// A single TEXT that names a file (one dropped onto syllabix.exe): the
// name, then the name again for the fix.
inline constexpr const char noteTextNamesFile[] =
    "%s is the name of a file, hyphenated here as text; to hyphenate what the file holds, use: syllabix -f %s";

// -o: a run that failed with FILE there before, which it did not touch.
inline constexpr const char noteLeftAsItWas[] = "%s was left as it was";

// A message on standard error, "syllabix: TEXT"; an "Error: " one is
// remembered for errorReported.
void reportMessage(const char* text);

// Where the messages go instead of standard error, for a test that runs an
// action in process: the writer and its context, or none for standard
// error. Gives back the one it replaced.
struct MessageWriter {
  void (*write)(const char* text, void* context);
  void* context;
};
MessageWriter installMessageWriter(MessageWriter writer);

// The start of a run: earlier errors forgotten.
void installToolMessages();

// True once an "Error: " message has been reported since installation.
bool errorReported();

// "Error: " + problem + usageHint, for usage errors.
void reportUsageError(const std::string& problem);

// "HEAD: NAME: REASON"; the reason is strerror(systemError), or
// reasonNotARegularFile for 0.
void reportCantOpen(const char* head, const std::string& name, int systemError);

// "Error: can't read NAME: REASON" (EIO when systemError is 0).
void reportCantRead(const std::string& name, int systemError);

// "Error: can't write NAME: REASON", NAME the run's output (standard output,
// or the file of -o) and REASON that of errno (EIO when it is 0). A reader
// that went away (a broken pipe, which Windows reports as EINVAL) is no
// error to report: the run ends quietly, as a filter killed by SIGPIPE does.
void reportCantWrite();

// The name of the run's output in messages; main sets it for -o.
void setOutputName(const std::string& name);

// One of the printf-style texts above, with its values.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace syllabix::cli
