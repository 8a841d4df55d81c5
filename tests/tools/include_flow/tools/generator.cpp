#include "cli/pattern_import.h"
#include "tools/generator.h"
#include "frame/host/host_ids.h"  // against the flow
