// --check-patterns FILE: what the engine will make of a pattern file, line
// by line. The file is read with the engine's own line reader
// (readPatternLine) and each pattern is parsed and inserted into a trie as
// buildTrie does, so the report follows the engine's rules by construction.
//
// Listed, by line number: symbols outside the alphabet (the engine leaves
// such a pattern out whole; a carriage return inside a line is one of
// them), lines cut at 1023 characters, patterns that replace an earlier one
// with the same letters, NUL bytes, blank lines, the point where Ctrl-Z ends
// the text, and a last line without a line ending.
#pragma once

#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/text_encoding.h"

namespace syllabix::cli {

// Writes the report to out, pattern texts in the given encoding. Gives 0
// when no line needs attention, 1 when some do or the file can't be read.
int checkPatternFile(const std::string& path, TextEncoding encoding, std::FILE* out);

int checkPatterns(const CommandLine& commandLine);

}  // namespace syllabix::cli
