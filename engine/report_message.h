// reportMessage shows a text to the user and returns when it is dismissed.
// On Windows it is a modal MessageBoxA with no owner window, the caption
// "INFO" and one OK button. Elsewhere the text goes to a sink: standard
// error unless a caller (a test, the command-line tool) installs its own.
#pragma once

namespace syllabix {

void reportMessage(const char* text);

using MessageSink = void (*)(const char* text, void* context);

// Not on Windows: replaces the sink and gives back the one it replaced.
struct InstalledSink {
  MessageSink sink;
  void* context;
};
InstalledSink installMessageSink(MessageSink sink, void* context);

}  // namespace syllabix
