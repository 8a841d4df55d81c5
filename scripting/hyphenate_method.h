// Call and Hyphenate, operations 4 and 5 of the ScriptingInterface. Call
// holds the host's call context while it runs and dispatches by method
// index (new 0, hyphenate 1). Hyphenate turns the record's arguments into
// the text and hyphenationSettings, runs hyphenateText and writes the
// result value: the hyphenated text, or the integer 1, 2 or 10.
//
// Neither lets an exception out, and both give back every reference and
// block they take on every path. Neither runs inside a running call (a
// message box, or the host's own work, may let a script call in again): it
// answers statusBusy and touches nothing. The instance is the interface object's
// owner, a scripting instance whose services are taken.
#pragma once

#include "frame/host/calling_convention.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"
#include "frame/host/interface_object.h"

namespace syllabix {

inline constexpr std::int32_t methodNew = 0;
inline constexpr std::int32_t methodHyphenate = 1;

HostStatus SYLLABIX_HOSTCALL Call(InterfaceObject* self, HostCallRecord* record);
HostStatus SYLLABIX_HOSTCALL Hyphenate(InterfaceObject* self, HostCallRecord* record);

}  // namespace syllabix
