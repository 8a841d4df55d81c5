// reportMessage outside Windows: the installed sink, standard error by default.
#include <cstdio>

#include "engine/report_message.h"

namespace syllabix {
namespace {

void writeToStandardError(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }

// Written by installMessageSink; read by reportMessage.
InstalledSink currentSink = {writeToStandardError, nullptr};

}  // namespace

void reportMessage(const char* text) { currentSink.sink(text, currentSink.context); }

InstalledSink installMessageSink(MessageSink sink, void* context) {
  InstalledSink previous = currentSink;
  currentSink = {sink != nullptr ? sink : writeToStandardError, context};
  return previous;
}

}  // namespace syllabix
