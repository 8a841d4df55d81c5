// The native module's test hook into the engine's message sink.
#include "scripting/message_sink.h"

#include "scripting/report_message.h"

#if !defined(_WIN32)
namespace syllabix {

void installModuleMessageSink(MessageSink sink, void* context) { installMessageSink(sink, context); }

}  // namespace syllabix
#endif
