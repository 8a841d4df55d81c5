// reportMessage shows a text to the user and returns when it is dismissed.
// The text goes to a sink. Unless a caller (a test, the command-line tool)
// installs its own, that is a modal MessageBoxA on Windows, with no owner
// window, the caption "INFO" and one OK button, and standard error elsewhere.
//
// moduleSink is the engine's diagnostics sink for the plug-in and the tool:
// each diagnostic's text through reportMessage, "WARNING: pattern may be
// truncated" only while showDiagnostics is on.
#pragma once

#include <cstddef>

#include "engine/diagnostics.h"

namespace syllabix {

void reportMessage(const char* text);

using MessageSink = void (*)(const char* text, void* context);

// Replaces the sink (nullptr: the default one) and gives back the one it replaced.
struct InstalledSink {
  MessageSink sink;
  void* context;
};
InstalledSink installMessageSink(MessageSink sink, void* context);

DiagnosticSink moduleSink();

// A block of the module heap, or none after "Error: out of memory".
void* checkedAlloc(std::size_t size);

}  // namespace syllabix
