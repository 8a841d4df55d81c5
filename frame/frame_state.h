// Module-wide state of the plug-in frame. Plain memory without locks: the
// host runs one call into the module at a time.
#pragma once

#include <cstdint>

namespace syllabix {

// Interface objects alive. Raised by newInterfaceObject and lowered by the
// last Release of an object; read by DllCanUnloadNow.
extern std::int32_t liveObjectCount;

}  // namespace syllabix
