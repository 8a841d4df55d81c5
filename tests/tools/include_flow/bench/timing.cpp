#include "bench/timing.h"
#include "cli/pattern_import.h"
#include "frame/instances.h"
#include "tests/host/simulated_host.h"
#include "tests/support/engine_fixture.h"  // against the flow
