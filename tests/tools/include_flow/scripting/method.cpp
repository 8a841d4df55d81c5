#include "engine/module_heap.h"
#include "frame/host/host_services.h"
#include "scripting/method.h"
#include "frame/instances.h"  // against the flow
#include "../frame/entry.cpp"  // against the flow
#include "tests/host/simulated_host.h"  // against the flow
const char* text = "#include \"frame/instances.h\" inside a string; [brackets] \\";
