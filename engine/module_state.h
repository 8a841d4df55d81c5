// Module-wide state of the hyphenation engine and the scripting interface.
// Plain memory without locks: the host runs one call into the module at a
// time. Every piece says who writes it and who reads it. The frame keeps
// its one count of interface objects in frame/frame_state.h.
#pragma once

#include <cstdint>
#include <cstdio>

namespace syllabix {

inline constexpr int alphabetSize = 31;
inline constexpr std::size_t patternFilePathCapacity = 512;  // 511 characters and the zero

struct HyphenationSettings {
  char hyphenChar;                               // '+' at the start of every call
  char patternFilePath[patternFilePathCapacity];  // empty: the built-in set
  std::int32_t leftMin;                          // module-wide, 2 when loaded
  std::int32_t rightMin;                         // module-wide, 2 when loaded
};

// The settings when the module is loaded.
inline constexpr HyphenationSettings loadTimeSettings = {'+', {}, 2, 2};

// Written by the hyphenate method (hyphenChar, patternFilePath every call;
// leftMin and rightMin from arguments 4 and 5); read by hyphenateText and
// hyphenateWord. Starts as loadTimeSettings.
extern HyphenationSettings hyphenationSettings;

// Byte -> position in the alphabet, or 255. Written by buildSymbolIndex,
// which buildCallTrie runs at the start of every build (and the tool's
// --check-patterns before its own); read by trieInsert and hyphenateWord.
extern std::int32_t symbolIndex[256];

// Patterns taken from the current source in this call. Set to 0 by the
// hyphenate method and by buildCallTrie, advanced by the two sources; the
// built-in source also uses it as its position.
extern std::int32_t patternOrdinal;

// The slots the built-in source reads, closed by none: builtinPatterns when
// loaded, and the plug-in never changes it. The tool's --set points it at
// another table before its action (usePatternSet); read by nextBuiltinPattern.
extern const char* const* builtinPatternTable;

// The open pattern file of this call, or none. Opened and closed by
// buildCallTrie, for the plug-in and the tool; only read by nextFilePattern.
extern std::FILE* patternFile;

// Gates the diagnostics "Error: text is empty!", "Error: can't open pattern
// file", "Error: Unknown error!" and "WARNING: pattern may be truncated".
// On when loaded; nothing in the system changes it.
extern int showDiagnostics;

// Which entry point of the scripting interface is running, if any. Set and
// restored by Call and Hyphenate, which answer statusBusy while another call
// runs: a message box pumps window messages, so a script can call in again.
// Hyphenate may start only when nothing runs, or when Call hands it the
// record (callHandingOver).
enum class CallInProgress { none, call, callHandingOver, hyphenate };
extern CallInProgress callInProgress;

}  // namespace syllabix
