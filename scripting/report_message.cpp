// reportMessage: the installed sink, by default a message box on Windows
// (the plug-in's only way to tell its user) and standard error elsewhere.
// The command-line tool installs its own on both.
#include "scripting/report_message.h"

#include "engine/module_heap.h"
#include "scripting/module_state.h"

#if defined(_WIN32)
extern "C" __declspec(dllimport) int __stdcall MessageBoxA(void* ownerWindow, const char* text,
                                                           const char* caption, unsigned int flags);
#else
#include <cstdio>
#endif

namespace syllabix {
namespace {

#if defined(_WIN32)
constexpr unsigned int messageBoxOk = 0x00000000;  // MB_OK

void showMessageBox(const char* text, void*) { MessageBoxA(nullptr, text, "INFO", messageBoxOk); }
constexpr MessageSink defaultSink = showMessageBox;
#else
void writeToStandardError(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }
constexpr MessageSink defaultSink = writeToStandardError;
#endif

// Written by installMessageSink; read by reportMessage.
InstalledSink currentSink = {defaultSink, nullptr};

}  // namespace

void reportMessage(const char* text) { currentSink.sink(text, currentSink.context); }

InstalledSink installMessageSink(MessageSink sink, void* context) {
  InstalledSink previous = currentSink;
  currentSink = {sink != nullptr ? sink : defaultSink, context};
  return previous;
}

namespace {

void reportDiagnostic(Diagnostic diagnostic, void*) {
  if (diagnostic == Diagnostic::patternMayBeTruncated && !showDiagnostics) return;
  reportMessage(diagnosticText(diagnostic));
}

}  // namespace

DiagnosticSink moduleSink() { return {reportDiagnostic, nullptr}; }

void* checkedAlloc(std::size_t size) {
  void* block = allocateBlock(size);
  if (block == nullptr) reportMessage(diagnosticText(Diagnostic::outOfMemory));
  return block;
}

}  // namespace syllabix
