#include "frame/entry.h"
#include "host/calling_convention.h"
#include "scripting/message_sink.h"
#include "engine/report_message.h"  // against the flow
#include <engine/alphabet.h>  // against the flow
