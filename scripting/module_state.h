// Module-wide state of the plug-in: its settings, which persist across calls
// and instances, and what a running call needs to know. Plain memory without
// locks: the host runs one call into the module at a time. The engine reads
// none of it; each call hands the engine what it needs. Every piece says who
// writes it and who reads it. The frame keeps its one count of interface
// objects in frame/frame_state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/word_hyphenation.h"

namespace syllabix {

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
// leftMin and rightMin from arguments 4 and 5); read by hyphenateText, which
// hands them to the engine. Starts as loadTimeSettings.
extern HyphenationSettings hyphenationSettings;

// How hyphenateWord writes with the settings.
inline WordStyle wordStyleOf(const HyphenationSettings& settings) {
  return {settings.hyphenChar, {settings.leftMin, settings.rightMin}};
}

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
