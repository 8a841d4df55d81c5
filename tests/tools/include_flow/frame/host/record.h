#pragma once
#include <cstdint>
#include "calling_convention.h"
#include "frame/host/calling_convention.h"
#include "engine/module_heap.h"  // against the flow
#include "frame/instances.h"  // against the flow
