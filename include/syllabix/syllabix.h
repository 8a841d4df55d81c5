/* libsyllabix: German hyphenation with Liang's method (TeX's), as a C API.
 *
 * A pattern set is opened once and is immutable from then on; any number of
 * threads may hyphenate with one set at the same time, without a lock.
 * Every call reports its outcome as a syllabix_status; nothing aborts,
 * shows a message or throws, and running out of memory is one more status.
 *
 * Texts are UTF-8 or Latin-1 (syllabix_encoding). A word is a run of the
 * set's letters (for every set A-Z, a-z, ß ä ö ü Ä Ö Ü, and any further
 * letter its patterns use); every other character, a digit, a space, a
 * hyphen, a character beyond U+00FF, ends a word and stays as it is:
 * "Kinder€Hunde" gives "Kin-der€Hun-de".
 *
 * Errors: a call that fails keeps its message on the handle for the
 * calling thread (syllabix_errmsg). A failed open still gives a handle,
 * which holds the reason and is only good for syllabix_errmsg and
 * syllabix_close; only when not even the handle can be had is the set
 * NULL, with SYLLABIX_NO_MEMORY.
 */
#ifndef SYLLABIX_SYLLABIX_H
#define SYLLABIX_SYLLABIX_H

#include <stddef.h>

/* Beside this header, so that -I include and -I include/syllabix both work. */
#include "syllabix_version.h"

#if defined(_WIN32) && defined(SYLLABIX_SHARED) && defined(SYLLABIX_BUILDING)
#define SYLLABIX_API __declspec(dllexport)
#elif defined(_WIN32) && defined(SYLLABIX_SHARED)
#define SYLLABIX_API __declspec(dllimport)
#elif defined(__GNUC__)
#define SYLLABIX_API __attribute__((visibility("default")))
#else
#define SYLLABIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum syllabix_status {
  SYLLABIX_OK = 0,
  SYLLABIX_NO_MEMORY = 1,        /* a request for memory was refused */
  SYLLABIX_UNKNOWN_SET = 2,      /* no named set of that name */
  SYLLABIX_CANNOT_READ = 3,      /* a file that does not open or read: missing, a folder, a device */
  SYLLABIX_BAD_PATTERNS = 4,     /* patterns that can't be read: not UTF-8 in memory, not a format the importer knows */
  SYLLABIX_EMPTY_SET = 5,        /* patterns that hold no priority: nothing would ever break */
  SYLLABIX_BAD_TEXT = 6,         /* a text or hyphen that is not valid UTF-8 */
  SYLLABIX_BAD_ARGUMENT = 7,     /* a null pointer where one is not allowed, an unknown enum value */
  SYLLABIX_BUFFER_TOO_SMALL = 8, /* the caller's buffer is short; the size needed is reported */
  SYLLABIX_SET_NOT_OPEN = 9,     /* the handle of an open that failed */
  /* Since 1.2, from the streaming filter: */
  SYLLABIX_UNKNOWN_CHARSET = 10,      /* a page declares a charset the library does not read */
  SYLLABIX_HYPHEN_NOT_IN_CHARSET = 11 /* the hyphen can't be written in the charset a page declares */
} syllabix_status;

typedef enum syllabix_encoding {
  SYLLABIX_UTF8 = 0,   /* strict UTF-8; a byte order mark is a character like any other */
  SYLLABIX_LATIN1 = 1  /* ISO 8859-1, one byte a character */
} syllabix_encoding;

typedef enum syllabix_format {
  /* The plug-in's pattern file: Latin-1, one pattern a line (LF or CR LF),
   * at most 1023 characters a line, nothing from Ctrl-Z on; a-z, ß ä ö ü
   * and the full stop, and a pattern with any other symbol is left out. */
  SYLLABIX_PATTERN_FILE = 0,
  /* What the tool's --import-patterns reads: a TeX file (\patterns and
   * \hyphenation), a libhyphen dictionary (.dic) or a plain list of
   * patterns. The set's letters are the ones its patterns use. In memory
   * the bytes must be UTF-8; a file may be in an 8-bit encoding the
   * importer recognizes. */
  SYLLABIX_IMPORTED = 1,
  /* A set image: a pattern set in the library's compact binary form, as
   * tools/generate_pattern_set writes it (the named sets' images, such as
   * de-1996.set), or its packed form for download (de-1996.pack, told
   * apart by its first bytes), which is unpacked first. It is checked whole
   * when it is opened; one that is truncated, damaged, of another version
   * or no image at all gives SYLLABIX_BAD_PATTERNS with the reason. */
  SYLLABIX_SET_IMAGE = 2
} syllabix_format;

/* An open pattern set. */
typedef struct syllabix_set syllabix_set;

/* The library's version, such as "1.0.0", and its number as SYLLABIX_VERSION_NUMBER
 * gives it. A program can compare these with the macros of the headers it
 * was built with. */
SYLLABIX_API const char* syllabix_version(void);
SYLLABIX_API int syllabix_version_number(void);

/* A short fixed text for a status ("out of memory"); never NULL. */
SYLLABIX_API const char* syllabix_status_text(syllabix_status status);

/* Opens a named set: "builtin" (the plug-in's set, spelling of 1901),
 * "de-1901", "de-1996", "de-ch-1901" (TeX's German sets from hyph-utf8).
 * *set receives the handle in every case but SYLLABIX_NO_MEMORY before
 * one could be made (then NULL); set must not be NULL. Failures:
 * SYLLABIX_UNKNOWN_SET, SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_open_named(const char* name, syllabix_set** set);

/* Opens the patterns of the file at path (a regular file; a folder, a
 * device or a FIFO is not read) in the given format. The message of a
 * failure names the file and gives the system's reason. Failures:
 * SYLLABIX_CANNOT_READ, SYLLABIX_BAD_PATTERNS, SYLLABIX_EMPTY_SET,
 * SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_open_file(const char* path, syllabix_format format, syllabix_set** set);

/* Opens patterns held in memory, bytes[0, length), in the given format, as
 * if they were a file of these bytes (SYLLABIX_IMPORTED: UTF-8 only). The
 * bytes are not needed after the call. Failures: SYLLABIX_BAD_PATTERNS,
 * SYLLABIX_EMPTY_SET, SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_open_memory(const char* bytes, size_t length, syllabix_format format,
                                                  syllabix_set** set);

/* Releases the set. NULL is allowed. No other thread may use it then, and
 * no call may use it after: that, and a second close, are the caller's
 * bugs, unchecked (a build with SYLLABIX_CHECK_HANDLES stops at them). */
SYLLABIX_API void syllabix_close(syllabix_set* set);

/* The message of the last call on this set that failed in the calling
 * thread, or of the open that failed to make it; "" when there is none.
 * Calls in other threads never change what a thread sees, so a set shared
 * by threads gives each its own messages, and every set keeps its own,
 * however many fail in the thread. The text stays valid until the thread's
 * next call into the library. When the memory for a message is refused,
 * the set gives a fixed text that says so, until the next set whose
 * message is refused in the thread. */
SYLLABIX_API const char* syllabix_errmsg(const syllabix_set* set);

/* The system's error number (errno) behind the failed open of this set:
 * ENOENT for a missing file, EACCES, EIO; 0 when the open succeeded or
 * failed for another reason (a folder or a device: not a regular file). */
SYLLABIX_API int syllabix_system_error(const syllabix_set* set);

/* The breaks of a text, as one flag per byte. The text is length bytes in
 * encoding; it is split into words by the word rule, and each word gets
 * the set's breaks with at least left_min letters before and right_min
 * after every break (any values; a break never comes before a word's first
 * letter or after its last). flags receives length + 1 bytes: flags[i] is
 * 1 when a break goes before byte i of the text (always the first byte of
 * a character), else 0. capacity is the room at flags, at least length + 1.
 * Failures: SYLLABIX_BAD_TEXT, SYLLABIX_BUFFER_TOO_SMALL,
 * SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT, SYLLABIX_SET_NOT_OPEN. */
SYLLABIX_API syllabix_status syllabix_breaks(const syllabix_set* set, const char* text, size_t length,
                                             syllabix_encoding encoding, int left_min, int right_min,
                                             unsigned char* flags, size_t capacity);

/* The text with the hyphen string (hyphen_length bytes in the same
 * encoding, which is checked) inserted at every break, as syllabix_breaks
 * finds them, into out: *out_length (not NULL) receives the result's
 * length without the terminating zero. The result and its zero are
 * written when capacity is at least *out_length + 1; otherwise the call
 * gives SYLLABIX_BUFFER_TOO_SMALL, writes only a zero at out[0] (when
 * capacity > 0), and *out_length is the size needed. out may be NULL with
 * capacity 0 to ask for the size. Failures as syllabix_breaks. */
SYLLABIX_API syllabix_status syllabix_hyphenate(const syllabix_set* set, const char* text, size_t length,
                                                syllabix_encoding encoding, const char* hyphen,
                                                size_t hyphen_length, int left_min, int right_min, char* out,
                                                size_t capacity, size_t* out_length);

/* The same into a block of its own: *out receives the zero-terminated
 * result, which syllabix_free releases, and *out_length its length; on a
 * failure *out is NULL. */
SYLLABIX_API syllabix_status syllabix_hyphenate_alloc(const syllabix_set* set, const char* text, size_t length,
                                                      syllabix_encoding encoding, const char* hyphen,
                                                      size_t hyphen_length, int left_min, int right_min, char** out,
                                                      size_t* out_length);

/* An HTML page, length bytes in encoding, with the hyphen at every break
 * of its text, as the tool's --html writes it: tags and their attributes,
 * comments, the doctype, CDATA sections and the contents of script, style,
 * textarea, title and the other raw-text elements stay as they are, and
 * each ends a word; a character reference of a letter, closed by its
 * semicolon, counts as that letter; a run of text that holds "://", "@" or
 * "www." gets no break. The hyphen is written as it is, as markup
 * ("&shy;", "<wbr>" or a character). Deleting the hyphens gives the page
 * back. *out receives the zero-terminated result, which syllabix_free
 * releases, and *out_length its length; on a failure *out is NULL.
 * Failures as syllabix_hyphenate_alloc. */
SYLLABIX_API syllabix_status syllabix_hyphenate_html(const syllabix_set* set, const char* page, size_t length,
                                                     syllabix_encoding encoding, const char* hyphen,
                                                     size_t hyphen_length, int left_min, int right_min, char** out,
                                                     size_t* out_length);

/* Releases a block from syllabix_hyphenate_alloc or syllabix_hyphenate_html.
 * NULL is allowed. */
SYLLABIX_API void syllabix_free(void* block);

/* ---- Since 1.2: options, the streaming filter, the sets, the pattern tools.
 * The symbols below are in the version node SYLLABIX_1.2. ---- */

/* What the calls that hyphenate share, in place of positional parameters.
 * Fill it with syllabix_options_init, then set the fields wanted: a later
 * version may add fields at the end, and size tells the library how many
 * of them the caller knows. */
typedef struct syllabix_options {
  size_t size;                /* sizeof(syllabix_options), as syllabix_options_init sets it */
  syllabix_encoding encoding; /* of the text and of the hyphen; SYLLABIX_UTF8 */
  const char* hyphen;         /* NULL: U+00AD in the encoding for text, "&shy;" for a page */
  size_t hyphen_length;       /* bytes at hyphen */
  int left_min;               /* fewest letters before a break; 2 */
  int right_min;              /* fewest letters after a break; 2 */
  int strip;                  /* 1: take the hyphen out (NULL: every soft hyphen) instead of putting it in; 0 */
  int any_language;           /* pages: 1 gives every language breaks, whatever its lang says; 0 */
  int swiss_german;           /* pages: 1 counts gsw and gsw-* as German too; 0 */
  int undeclared_german;      /* pages: 1 when text that no lang covers is German; 1 */
  int declared_charset;       /* pages: 1 reads a page in the charset it declares (a byte order
                                 mark or a <meta> in its first 1,024 bytes) over encoding; 0 */
  size_t longest_word;        /* letters; a longer word goes out without breaks; 0: 65,536 */
  int xhtml;                  /* pages: 1 reads the page as XHTML, tokenized as XML ("<x/>" is
                                 empty; processing instructions, comments, CDATA sections and the
                                 doctype with its internal subset end where XML ends them), as an
                                 EPUB's documents are; 0 */
  const char* language;       /* pages: the language of text that no lang covers, as a tag from
                                 outside the page (an EPUB's dc:language), German as a lang would
                                 say; NULL or "": undeclared_german decides; NULL */
  size_t expected_length;     /* bytes of text to come, when known (a file's size); 0: not known.
                                 The walk may be chosen by it, never the output; 0 */
  int keep_links;             /* text: 1 gives a run without white space that holds "://", "@" or
                                 "www." no break, as pages always do (a run of more than
                                 3 x longest_word bytes may be cut, and its parts broken); 0 */
} syllabix_options;

SYLLABIX_API void syllabix_options_init(syllabix_options* options);

/* ---- The streaming filter (syllabix_filter_*) ----
 *
 * A text or a page hyphenated (or stripped of its hyphens) as it comes,
 * in pieces of any size, in the manner of zlib's deflate: give input, take
 * output, finish. Its output is the same for every way of cutting the
 * input, and is what the tool writes for the same options: a text is cut
 * after its last line feed or separator, a page after its last complete
 * run of text, and only what the next input may change waits. Memory is
 * bounded whatever the length: the longest word (options->longest_word),
 * one block of 64 KiB, and the output of one block until it is taken.
 *
 * The input is checked as it is taken, a block at a time: in UTF-8 a
 * block (or a smaller piece given) with invalid UTF-8 is refused whole,
 * and what came before it stands. A filter that failed stays failed: every
 * later call gives the same status. One filter is used by one thread at a
 * time; filters on one set may run in any number of threads. */
typedef struct syllabix_filter syllabix_filter;

typedef enum syllabix_filter_kind {
  SYLLABIX_FILTER_TEXT = 0, /* a text, as the tool's default action */
  SYLLABIX_FILTER_HTML = 1  /* an HTML page, as syllabix_hyphenate_html and the tool's --html */
} syllabix_filter_kind;

/* Opens a filter of the kind over the set, with the options (NULL: those
 * of syllabix_options_init): encoding, hyphen (NULL or empty: the default
 * of syllabix_options), minimums, strip, the page's language settings,
 * declared_charset and longest_word. set may be NULL only with strip, which
 * needs no patterns. *filter receives the handle in every case but
 * SYLLABIX_NO_MEMORY before one could be made (then NULL); a handle of an
 * open that failed holds the reason (syllabix_filter_errmsg) and gives the
 * same status to syllabix_filter_run. The set must outlive the filter.
 * Failures: SYLLABIX_BAD_ARGUMENT, SYLLABIX_BAD_TEXT (a hyphen not UTF-8),
 * SYLLABIX_SET_NOT_OPEN, SYLLABIX_NO_MEMORY. */
SYLLABIX_API syllabix_status syllabix_filter_open(const syllabix_set* set, syllabix_filter_kind kind,
                                                  const syllabix_options* options, syllabix_filter** filter);

/* Takes input from *in (*in_left bytes) and writes output to *out (room
 * for *out_left bytes), advancing both. The filter writes everything it
 * can for the input taken, and keeps only what the next input may change;
 * it takes more input only when the output of what it took is all out, so
 * a call may leave input (then give more room) and a call with no room
 * takes nothing. With finish, no more input is coming: once everything is
 * written *done is 1, else 0. *in may be NULL when *in_left is 0; *out may
 * be NULL when *out_left is 0. Failures: SYLLABIX_BAD_TEXT (invalid UTF-8:
 * syllabix_filter_bad_byte says where), SYLLABIX_UNKNOWN_CHARSET and
 * SYLLABIX_HYPHEN_NOT_IN_CHARSET (a page read with declared_charset;
 * syllabix_filter_charset gives the label), SYLLABIX_BAD_ARGUMENT (a
 * NULL pointer, input after the end, or strip of a page with a hyphen of
 * more than 64 bytes), SYLLABIX_NO_MEMORY (also when a word's storage was
 * refused: the word went out without breaks). The output written before a
 * failure is given out before its status. */
SYLLABIX_API syllabix_status syllabix_filter_run(syllabix_filter* filter, const char** in, size_t* in_left,
                                                 char** out, size_t* out_left, int finish, int* done);

/* The message of the filter's failure, or "" when there is none; NULL
 * gives "no filter (NULL)". Valid until the filter is closed. */
SYLLABIX_API const char* syllabix_filter_errmsg(const syllabix_filter* filter);

/* After SYLLABIX_BAD_TEXT: the first byte of the invalid sequence, with
 * its byte offset in the input in *offset (when offset is not NULL; an
 * input of more than SIZE_MAX bytes counts on from 0, as zlib's total_in
 * does); else -1. */
SYLLABIX_API int syllabix_filter_bad_byte(const syllabix_filter* filter, size_t* offset);

/* The encoding the input is read in: the options', or for a page read with
 * declared_charset the one it declares, once the filter has read far
 * enough to know (its first 1,024 bytes, or all of a shorter page). */
SYLLABIX_API syllabix_encoding syllabix_filter_encoding(const syllabix_filter* filter);

/* The charset a page declares, as the prescan reads it (in lower case), or
 * "" when it declares none or was not read with declared_charset. */
SYLLABIX_API const char* syllabix_filter_charset(const syllabix_filter* filter);

/* Releases the filter. NULL is allowed. */
SYLLABIX_API void syllabix_filter_close(syllabix_filter* filter);

/* ---- The named sets (syllabix_set_*) ---- */

/* The named sets that syllabix_open_named and the tool's --set take, in
 * the order the tool's --help lists them, "builtin" first. */
SYLLABIX_API size_t syllabix_set_count(void);

/* The name ("de-1996") and the one-line description of the set at index,
 * counted from 0; NULL past the end. The texts are static. */
SYLLABIX_API const char* syllabix_set_name(size_t index);
SYLLABIX_API const char* syllabix_set_description(size_t index);

/* ---- The pattern tools (syllabix_patterns_*) ---- */

/* What the tool's pattern actions do, on bytes in memory: import the set
 * of another program (--import-patterns), check a pattern file
 * (--check-patterns, and what -p warns about), export a named set
 * (--export-patterns), and make exception patterns from a word list
 * (--exceptions). Each call gives its outcome in a result, which
 * syllabix_patterns_free releases: the text of a pattern file, counts,
 * lines (an import's report, a check's findings, a word list's problems)
 * and the warnings about a pattern file as a whole. The texts are the
 * tool's, without a file name: the tool prints a finding as
 * "NAME:LINE: TEXT" and a problem as "WARNING: NAME, line LINE: TEXT".
 *
 * *result receives a result in every case but two: result itself NULL
 * (SYLLABIX_BAD_ARGUMENT), and memory refused before a result could be
 * made (SYLLABIX_NO_MEMORY, *result NULL). A failed call's result holds
 * its message (syllabix_patterns_error). Nothing here reads a file. */
typedef struct syllabix_patterns_result syllabix_patterns_result;

/* The counts of a result (syllabix_patterns_count). */
typedef enum syllabix_patterns_counter {
  /* import, export, exceptions: the patterns of the text, one a line;
   * check: the reads that became patterns, as the engine counts them */
  SYLLABIX_COUNT_PATTERNS = 0,
  SYLLABIX_COUNT_EXCEPTION_WORDS = 1,    /* import: of the patterns, the last ones, from \hyphenation */
  SYLLABIX_COUNT_MERGED = 2,             /* import: patterns merged into an earlier one with the same letters */
  SYLLABIX_COUNT_REPLACED = 3,           /* import of a list: patterns that replaced an earlier one */
  SYLLABIX_COUNT_NOT_CLOSED = 4,         /* import of a .dic: patterns not closed under substrings */
  SYLLABIX_COUNT_FLAGGED_LINES = 5,      /* check: lines that need attention */
  SYLLABIX_COUNT_EFFECTIVE_PATTERNS = 6, /* check: patterns left in the trie with letters and a priority */
  /* check: reads for which building the set warns "WARNING: pattern may be
   * truncated" (shown once a build, when this is not 0) */
  SYLLABIX_COUNT_TRUNCATED_READS = 7,
  /* streaming check: the readings of the bytes still to be fed, 2, 1 or 0 */
  SYLLABIX_COUNT_READINGS_LEFT = 8
} syllabix_patterns_counter;

/* What a line of a result is (syllabix_patterns_line). */
typedef enum syllabix_patterns_line_kind {
  SYLLABIX_LINE_REPORT = 0,           /* import: a line of its report, as the tool prints it */
  SYLLABIX_LINE_PROBLEM = 1,          /* exceptions: a word left out or overridden; line 0: the list as a whole */
  SYLLABIX_LINE_OUTSIDE_ALPHABET = 2, /* check: a symbol the plug-in lacks, so the pattern is left out */
  SYLLABIX_LINE_CUT_AT_LIMIT = 3,     /* check: 1023 characters without a line end */
  SYLLABIX_LINE_NO_LINE_END = 4,      /* check: the last line has no line feed */
  SYLLABIX_LINE_CTRL_Z = 5,           /* check: Ctrl-Z ends the text */
  SYLLABIX_LINE_NUL_BYTE = 6,         /* check: a NUL ends the pattern */
  SYLLABIX_LINE_BLANK = 7,            /* check: an empty pattern */
  SYLLABIX_LINE_REPLACES_EARLIER = 8  /* check: the same letters as an earlier pattern */
} syllabix_patterns_line_kind;

/* What the plug-in would misread in a pattern file as a whole, each
 * warning with its fix in the tool (syllabix_patterns_warning). A file in
 * UTF-16 or with CR line ends gets that warning alone. */
typedef enum syllabix_patterns_warning_kind {
  SYLLABIX_WARNING_UTF16 = 0,             /* saved in UTF-16 */
  SYLLABIX_WARNING_CR_ONLY = 1,           /* lines end with CR alone (old Mac) */
  SYLLABIX_WARNING_TEX_SOURCE = 2,        /* a TeX source (\patterns{...}) */
  SYLLABIX_WARNING_HYPHEN_DICTIONARY = 3, /* a libhyphen dictionary; with the charset its first line names */
  SYLLABIX_WARNING_UTF8 = 4,              /* saved in UTF-8; with the lines that hold a UTF-8 character */
  SYLLABIX_WARNING_NO_PATTERN = 5,        /* yields no pattern, so nothing is hyphenated */
  /* saved in UTF-16 (PowerShell 5's >) or UTF-8 (PowerShell 7's) from a
   * console's code page, its ä ö ü ß as õ ÷ ³ ▀; the code page ("850",
   * "437") as the charset, and in UTF-8 its UTF-8 lines */
  SYLLABIX_WARNING_MISDECODED = 6
} syllabix_patterns_warning_kind;

/* Imports bytes[0, length), a TeX pattern file, a libhyphen dictionary or
 * a list of patterns, in UTF-8, UTF-16 or an 8-bit encoding the importer
 * recognizes, as the tool's --import-patterns reads a file: the text is the
 * plug-in's pattern file, the lines the report the tool prints on standard
 * error. Failures: SYLLABIX_BAD_PATTERNS (the bytes can't be imported;
 * syllabix_patterns_error says why, as the tool's "Error: NAME: WHY"),
 * SYLLABIX_EMPTY_SET (no pattern for the plug-in; the report is there,
 * without its last line, "wrote 0 patterns"), SYLLABIX_NO_MEMORY,
 * SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_patterns_import(const char* bytes, size_t length,
                                                      syllabix_patterns_result** result);

/* Checks bytes[0, length) as the plug-in reads a pattern file, as the
 * tool's --check-patterns does: the warnings, the findings as lines (kinds
 * from SYLLABIX_LINE_OUTSIDE_ALPHABET on, by line number), and the counts.
 * A pattern in a text is shown in encoding, or as its UTF-8 characters in
 * a file saved in UTF-8. Lines that need attention are no failure.
 * Failures: SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_patterns_check(const char* bytes, size_t length, syllabix_encoding encoding,
                                                     syllabix_patterns_result** result);

/* The same check fed a piece at a time, for a file of any size: memory
 * stays within a block of the bytes and the distinct patterns kept, and
 * the findings come as they are found. The check reads the bytes twice,
 * since a line can't be shown before the file as a whole is known (saved
 * in UTF-8 or not):
 *
 *   syllabix_patterns_check_start(SYLLABIX_UTF8, &check);
 *   while (syllabix_patterns_count(check, SYLLABIX_COUNT_READINGS_LEFT) > 0) {
 *     rewind(file);
 *     while ((n = fread(block, 1, sizeof block, file)) > 0) {
 *       syllabix_patterns_check_feed(check, block, n, 0);   (then its lines)
 *     }
 *     syllabix_patterns_check_feed(check, NULL, 0, 1);      (then its lines)
 *   }
 *
 * Each reading feeds the bytes from their start, in pieces of any size,
 * and ends with end_of_reading 1 (on the last piece, or on one of no
 * bytes). After the first reading the warnings and counts are those of
 * syllabix_patterns_check; the second reading gives its findings: after
 * each feed the result's lines are the ones found by that feed alone. A
 * file in UTF-16 has the first reading only. However the bytes are cut
 * into pieces, the warnings, lines and counts are those of one
 * syllabix_patterns_check. Failures of start: SYLLABIX_NO_MEMORY,
 * SYLLABIX_BAD_ARGUMENT (an unknown encoding). Failures of feed:
 * SYLLABIX_NO_MEMORY (the check is over: every later feed gives it too),
 * SYLLABIX_BAD_ARGUMENT (a result that is no check, NULL bytes with a
 * length, no reading left). */
SYLLABIX_API syllabix_status syllabix_patterns_check_start(syllabix_encoding encoding,
                                                           syllabix_patterns_result** result);
SYLLABIX_API syllabix_status syllabix_patterns_check_feed(syllabix_patterns_result* result, const char* bytes,
                                                          size_t length, int end_of_reading);

/* The same without the findings: the warnings and counts that -p reports
 * before it hyphenates with the bytes (syllabix_open_memory with
 * SYLLABIX_PATTERN_FILE builds the set from them). */
SYLLABIX_API syllabix_status syllabix_patterns_review(const char* bytes, size_t length,
                                                      syllabix_patterns_result** result);

/* The named set as a pattern file, as --export-patterns writes it: its
 * entries in their order, those with a letter the plug-in lacks left out.
 * Failures: SYLLABIX_UNKNOWN_SET, SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_patterns_export(const char* name, syllabix_patterns_result** result);

/* Exception patterns, as --exceptions makes them: one word a line of
 * words[0, length) in encoding, a hyphen at each wanted break
 * ("Stau-becken"), each made one pattern whose priorities are above every
 * priority of the set it is for. That set is the pattern file
 * base_patterns[0, base_length) when base_patterns is not NULL, else the
 * named set base_set (NULL: "builtin"). The text is the patterns, the
 * lines the problems (SYLLABIX_LINE_PROBLEM), which are no failure.
 * Failures: SYLLABIX_UNKNOWN_SET, SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_patterns_exceptions(const char* words, size_t length, syllabix_encoding encoding,
                                                          const char* base_set, const char* base_patterns,
                                                          size_t base_length, syllabix_patterns_result** result);

/* The pattern file text of the result, zero-terminated, "" for none;
 * *length (when length is not NULL) receives its bytes. */
SYLLABIX_API const char* syllabix_patterns_text(const syllabix_patterns_result* result, size_t* length);

/* A count of the result; 0 for one that does not apply or a NULL result. */
SYLLABIX_API size_t syllabix_patterns_count(const syllabix_patterns_result* result, syllabix_patterns_counter counter);

/* The lines of the result, in order: line index's line number (0 when it
 * has none), kind and zero-terminated text, each out pointer optional.
 * Failures: SYLLABIX_BAD_ARGUMENT (a NULL result, index past the end). */
SYLLABIX_API size_t syllabix_patterns_line_count(const syllabix_patterns_result* result);
SYLLABIX_API syllabix_status syllabix_patterns_line(const syllabix_patterns_result* result, size_t index,
                                                    size_t* line, syllabix_patterns_line_kind* kind,
                                                    const char** text);

/* The warnings of the result, in the order the tool prints them: kind
 * index's kind, the charset of a dictionary (the code page of
 * SYLLABIX_WARNING_MISDECODED, "" for the others) and the UTF-8 lines of
 * SYLLABIX_WARNING_UTF8 and of a SYLLABIX_WARNING_MISDECODED file saved
 * in UTF-8 (0 for the others, and for one in UTF-16), each out pointer
 * optional. Failures: SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API size_t syllabix_patterns_warning_count(const syllabix_patterns_result* result);
SYLLABIX_API syllabix_status syllabix_patterns_warning(const syllabix_patterns_result* result, size_t index,
                                                       syllabix_patterns_warning_kind* kind, const char** charset,
                                                       size_t* utf8_lines);

/* The message of the call that failed with this result; "" after one that
 * succeeded. */
SYLLABIX_API const char* syllabix_patterns_error(const syllabix_patterns_result* result);

/* Releases a result. NULL is allowed. The texts it gave go with it. */
SYLLABIX_API void syllabix_patterns_free(syllabix_patterns_result* result);

/* ---- Texts and files (syllabix_utf8_*, syllabix_latin1_*, syllabix_encoding_*, syllabix_text_form,
 * syllabix_read_file) ----
 * The library's one UTF-8 decoder, its Latin-1 rule and its rule for a
 * text saved in UTF-16, for a program that handles text around the calls
 * (the tool's command line and its books), and the file reading of a
 * pattern file or word list. */

/* One strictly decoded UTF-8 character at bytes[0, available): no overlong
 * forms, no surrogates, nothing above U+10FFFF. Gives its length, 1 to 4,
 * and *code_point; 0 when no valid character starts there. A sequence cut
 * short by the end of the bytes gives 0, and *incomplete (when not NULL)
 * is then 1, so that a reader that will get more bytes can wait. */
SYLLABIX_API size_t syllabix_utf8_decode(const char* bytes, size_t available, unsigned long* code_point,
                                         int* incomplete);

/* The UTF-8 form of a code point up to U+10FFFF into out[0, 4): gives its
 * length, 1 to 4; 0 for a code point past U+10FFFF or a surrogate. */
SYLLABIX_API size_t syllabix_utf8_encode(unsigned long code_point, char* out);

/* The offset of the first sequence of bytes[0, length) that is not a
 * well-formed UTF-8 character, or length when there is none. */
SYLLABIX_API size_t syllabix_utf8_check(const char* bytes, size_t length);

/* The byte of a character in the Latin-1 mode: U+0000 to U+00FF as
 * themselves, and Windows-1252's characters at 0x80 to 0x9F (the euro
 * sign, the typographic quotes, the dashes) as their Windows-1252 byte;
 * -1 for any other character. */
SYLLABIX_API int syllabix_latin1_byte(unsigned long code_point);

/* The encoding a name gives, in any case: utf-8, utf8; latin-1, latin1,
 * iso-8859-1, cp1252, windows-1252. Failures: SYLLABIX_BAD_ARGUMENT (a
 * NULL argument, any other name). */
SYLLABIX_API syllabix_status syllabix_encoding_named(const char* name, syllabix_encoding* encoding);

/* How a text was saved, as syllabix_text_form tells it. */
typedef enum syllabix_saved_form {
  SYLLABIX_SAVED_UTF8 = 0,    /* bytes as they are: UTF-8, with its mark or without, or Latin-1 */
  SYLLABIX_SAVED_UTF16LE = 1, /* UTF-16, little-endian (Windows' "Unicode") */
  SYLLABIX_SAVED_UTF16BE = 2  /* UTF-16, big-endian */
} syllabix_saved_form;

/* How the text that starts with bytes[0, length) was saved, as the
 * importer, the check and the tool read it: in UTF-16 by its byte order
 * mark (FF FE, FE FF), or without one by its first 4096 bytes: when at
 * least two of their two-byte units, at least half of them, have a NUL
 * in one place and fewer than an eighth in the other, as ASCII in UTF-16
 * has (no UTF-8 or Latin-1 text holds a NUL); else SYLLABIX_SAVED_UTF8.
 * *mark_length (when not NULL) receives the length of its byte order
 * mark: 2 in UTF-16, 3 for UTF-8's EF BB BF, 0 for none. Give it the first bytes of a stream, at least 2 of them when
 * there are. NULL bytes read as no bytes. */
SYLLABIX_API syllabix_saved_form syllabix_text_form(const char* bytes, size_t length, size_t* mark_length);

/* The whole of the regular file at path, as the library reads a pattern
 * file: a folder, a device, a pipe or a FIFO is refused before a byte is
 * read, and opening never waits. *bytes receives a block that
 * syllabix_free releases (zero-terminated; NULL on a failure) and *length
 * its length; *system_error (when not NULL) the errno of a failure, 0 for
 * one that is not a regular file. Failures: SYLLABIX_CANNOT_READ,
 * SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_read_file(const char* path, char** bytes, size_t* length, int* system_error);

/* The same file opened, for a program that reads it piece by piece: a
 * descriptor for reading (open(2); on Windows the C runtime's _open) that
 * the caller closes, or -1 with *system_error (when not NULL) the errno of
 * the failure, 0 for one that is not a regular file. */
SYLLABIX_API int syllabix_open_regular_file(const char* path, int* system_error);

/* ---- How a word breaks (syllabix_explain, syllabix_explanation_*) ----
 * Every pattern of the set that matches a word, where it lies and with
 * which priorities, the highest priority of each gap and the breaks, as
 * the tool's --explain shows them. The word is framed by full stops:
 * symbol 0 is the full stop before it, symbols 1 to n its letters and
 * symbol n + 1 the full stop after it; gap g lies before symbol g (gaps 0
 * to n + 2). */
typedef struct syllabix_explanation syllabix_explanation;

/* The explanation of one word, length bytes in encoding: a run of the
 * set's letters and nothing else (ẞ counts as ß), of 1 to 65,536 letters.
 * left_min and right_min as for syllabix_breaks. *out receives an
 * explanation in every case but two: out itself NULL (SYLLABIX_BAD_ARGUMENT)
 * and memory refused before one could be made (SYLLABIX_NO_MEMORY, *out
 * NULL); a failed call's explanation holds its message
 * (syllabix_explanation_error). Failures: SYLLABIX_BAD_TEXT (not UTF-8,
 * empty, a character that is no letter of the set, too long),
 * SYLLABIX_SET_NOT_OPEN, SYLLABIX_NO_MEMORY, SYLLABIX_BAD_ARGUMENT. */
SYLLABIX_API syllabix_status syllabix_explain(const syllabix_set* set, const char* word, size_t length,
                                              syllabix_encoding encoding, int left_min, int right_min,
                                              syllabix_explanation** out);

/* Gives each match the line it comes from in the pattern file
 * bytes[0, length) that the set was opened from (SYLLABIX_PATTERN_FILE),
 * read as the set was: the last line with the pattern's letters, since a
 * later one replaces an earlier. Failures: SYLLABIX_BAD_ARGUMENT (a NULL
 * or failed explanation, NULL bytes with a length). */
SYLLABIX_API syllabix_status syllabix_explanation_locate(syllabix_explanation* explanation, const char* bytes,
                                                         size_t length);

/* The word's letters, n; 0 for a failed or NULL explanation. */
SYLLABIX_API size_t syllabix_explanation_letter_count(const syllabix_explanation* explanation);

/* Symbol index of the framed word (0 to n + 1) as the word wrote it, in
 * its encoding, zero-terminated: "." for the two full stops. NULL past
 * the end. */
SYLLABIX_API const char* syllabix_explanation_symbol(const syllabix_explanation* explanation, size_t index);

/* The matches, by start and, at one start, the shorter first. Match
 * index's pattern as the set holds it, in the word's encoding (letters in
 * lower case, each nonzero priority before the symbol it stands in front
 * of: "il1b"), the symbol its first letter lies over (0 to n + 1), its
 * symbols, and its line in the pattern file (syllabix_explanation_locate;
 * 0 when not known); each out pointer optional. Failures:
 * SYLLABIX_BAD_ARGUMENT (a NULL explanation, index past the end). */
SYLLABIX_API size_t syllabix_explanation_match_count(const syllabix_explanation* explanation);
SYLLABIX_API syllabix_status syllabix_explanation_match(const syllabix_explanation* explanation, size_t index,
                                                        const char** pattern, size_t* start, size_t* symbol_count,
                                                        size_t* line);

/* Match index's priority at its own gap (0 to its symbol count), 0 where
 * it has none or past either end. */
SYLLABIX_API int syllabix_explanation_priority(const syllabix_explanation* explanation, size_t index, size_t gap);

/* The highest priority of every match at gap (0 to n + 2) of the framed
 * word; 0 past the end. */
SYLLABIX_API int syllabix_explanation_maximum(const syllabix_explanation* explanation, size_t gap);

/* 1 when a break goes after the first k letters (0 to n), as
 * syllabix_breaks finds it with the minimums, else 0. */
SYLLABIX_API int syllabix_explanation_break(const syllabix_explanation* explanation, size_t k);

/* The message of the call that failed with this explanation; "" after one
 * that succeeded. */
SYLLABIX_API const char* syllabix_explanation_error(const syllabix_explanation* explanation);

/* Releases an explanation. NULL is allowed. The texts it gave go with it. */
SYLLABIX_API void syllabix_explanation_free(syllabix_explanation* explanation);

#ifdef __cplusplus
}
#endif

#endif
