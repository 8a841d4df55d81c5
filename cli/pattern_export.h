// --export-patterns: the built-in set as a pattern file, one entry per line
// in its stored order, Latin-1 with line feeds. Read back with -p it gives
// the built-in hyphenation, so it is the place to start an extended set.
#pragma once

#include <cstdio>

#include "cli/command_line.h"

namespace syllabix::cli {

// False when writing fails.
bool writeBuiltinPatterns(std::FILE* out);

int exportPatterns(const CommandLine& commandLine);

}  // namespace syllabix::cli
