// Where the engine's messages go. The engine never shows a message itself:
// each one is handed to the sink its caller gave, as a kind, and the caller
// decides what a user sees. The plug-in's sink shows message boxes; a
// library caller's may record them or do nothing.
#pragma once

#include <cstdint>

#include "engine/messages.h"

namespace syllabix {

enum class Diagnostic : std::uint8_t {
  outOfMemory,            // a request for storage was refused
  patternMayBeTruncated,  // a pattern line did not end with a line feed
  builtinPatternTooLong,  // a table entry of 1023 characters or more, used up to 1023
};

// The text the plug-in shows for a diagnostic (engine/messages.h).
inline const char* diagnosticText(Diagnostic diagnostic) {
  switch (diagnostic) {
    case Diagnostic::outOfMemory: return messageOutOfMemory;
    case Diagnostic::patternMayBeTruncated: return messagePatternMayBeTruncated;
    case Diagnostic::builtinPatternTooLong: return messageBuiltinPatternTooLong;
  }
  return messageOutOfMemory;
}

// A function and its context; a sink without a function drops everything.
// Called on the thread that does the work, once per event, and never after
// the call that was given it has returned.
struct DiagnosticSink {
  void (*report)(Diagnostic diagnostic, void* context);
  void* context;
};

inline constexpr DiagnosticSink silentSink = {nullptr, nullptr};

inline void report(const DiagnosticSink& sink, Diagnostic diagnostic) {
  if (sink.report != nullptr) sink.report(diagnostic, sink.context);
}

}  // namespace syllabix
