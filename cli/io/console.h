// Output to standard output and standard error. On Windows a console shows
// the bytes it is given in its code page (437 or 850 in a cmd window), so
// that UTF-8 and Latin-1 come out garbled there: output to a console goes
// through the console's wide-character interface instead, character by
// character, and shows every one at any code page. Output to a file or a
// pipe keeps its bytes. Elsewhere every write is fwrite.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "syllabix/syllabix.h"

namespace syllabix::cli {

// The character of a byte in the Latin-1 mode: Windows-1252's at 0x80 to
// 0x9F (its five unused codes as the control characters of the same
// number), Latin-1's elsewhere.
unsigned long windows1252CodePoint(unsigned char byte);

// True when stream (standard output or standard error) writes to a
// console on Windows; always false elsewhere.
bool writesToConsole(std::FILE* stream);

// Writes bytes, text in encoding, to stream as fwrite would; on a console
// as its characters (after flushing what the stream holds). A UTF-8
// character cut by the end of one write is completed by the next; a byte
// that is no UTF-8 shows as its Windows-1252 character. False when the
// write fails, with errno set.
bool writeOutput(std::FILE* stream, std::string_view bytes, syllabix_encoding encoding);

}  // namespace syllabix::cli
