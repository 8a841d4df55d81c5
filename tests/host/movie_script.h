// A movie script's hyphenate calls, made through a loaded module with the
// simulated host, each checked against the result the script shows for it.
// A call is a line `put hyphenate(gSyllabix, ...)` or
// `result = hyphenate(gSyllabix, ...)`; the result it must give is the next
// comment that is a string alone, `-- "Sil+ben+tren+nung"`, before the next
// call. Its arguments are string literals, integers, `numToChar(N)` and
// `the moviePath & "name"`. The rest of the script is not run.
//
// Plain C++ without a test framework, like the journey. Its limits: no
// message may come, Lingo strings have no escapes, and the calls share one
// scripting instance, as a movie's global does.
#pragma once

#include <string>
#include <vector>

#include "tests/host/module_journey.h"

namespace syllabix::simulated {

// Every call that failed or could not be read, each as one line; empty when
// every call gave what the script shows. moviePath is what `the moviePath`
// gives: a folder with its closing separator.
std::vector<std::string> runMovieScript(const ModuleEntryPoints& module, MessageWatch& messages,
                                        const std::string& script, const std::string& moviePath);

}  // namespace syllabix::simulated
