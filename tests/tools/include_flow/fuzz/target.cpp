#include "fuzz/fuzz_check.h"
#include "scripting/hyphenate_method.h"
#include "tests/host/simulated_host.h"
#include "bench/timing.h"  // against the flow
