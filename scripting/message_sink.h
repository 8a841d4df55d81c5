// Where the native module's messages go, for tests that load it: the
// module's test hook calls down to the engine's message sink through here,
// so that frame/ reaches the engine only by way of scripting/. Not on
// Windows, where every message is a message box.
#pragma once

namespace syllabix {

// From now on each message text goes to sink with context; no sink:
// standard error.
void installModuleMessageSink(void (*sink)(const char* text, void* context), void* context);

}  // namespace syllabix
