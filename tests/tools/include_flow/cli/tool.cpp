#include "cli/tool.h"
#include "engine/pattern_sources.h"
#include "scripting/text_hyphenation.h"
#include "frame/host/host_status.h"  // against the flow
#include "tests/support/engine_fixture.h"  // against the flow
