// Interface objects: the reference-counted records the host calls through
// their operation tables. Each one lives in a block of its owner's
// HostAllocator, holds refCount + 1 references on its owner, and is counted
// in liveObjectCount from its making to its last Release.
#pragma once

#include "frame/host/calling_convention.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"
#include "frame/host/interface_object.h"

namespace syllabix {

// A new object on the instance with refCount 1 and no operation table, or
// none when the owner's allocator gives no block; the owner then gets no
// AddRef and liveObjectCount stays as it was.
InterfaceObject* newInterfaceObject(InstanceHeader* instance);

// The factories of the two interfaces: statusOk and the object, or
// statusOutOfMemory and none.
HostStatus makeRegistrationInterface(InstanceHeader* instance, InterfaceObject** object);
HostStatus makeScriptingInterface(InstanceHeader* instance, InterfaceObject** object);

// Positions 1 to 3 of both tables.
HostStatus SYLLABIX_HOSTCALL interfaceQueryInterface(InterfaceObject* self, const HostId* interfaceId,
                                                     void** object);
std::uint32_t SYLLABIX_HOSTCALL interfaceAddRef(InterfaceObject* self);
std::uint32_t SYLLABIX_HOSTCALL interfaceRelease(InterfaceObject* self);

extern const RegistrationInterfaceOps registrationInterfaceOps;
extern const ScriptingInterfaceOps scriptingInterfaceOps;

}  // namespace syllabix
