// The record behind every interface object the module hands to the host,
// and the operation tables of its two kinds. An interface object holds
// refCount + 1 references on its owner, the instance it was made for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host/calling_convention.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"

namespace syllabix {

struct InterfaceObject;
struct RegistrationInterfaceOps;
struct ScriptingInterfaceOps;

// The table of the object's kind; a factory writes one, the host reads it.
union InterfaceOps {
  const RegistrationInterfaceOps* registration;
  const ScriptingInterfaceOps* scripting;
};

struct InterfaceObject {
  InterfaceOps ops;
  InstanceHeader* owner;
  std::uint32_t refCount;  // references handed out for it
};

using RegisterOp = HostStatus(SYLLABIX_HOSTCALL*)(InterfaceObject* self, HostRegistryCache* cache,
                                                 RegistrationHandle handle);
using CallOp = HostStatus(SYLLABIX_HOSTCALL*)(InterfaceObject* self, HostCallRecord* record);

// Both kinds share QueryInterface, AddRef and Release.
struct RegistrationInterfaceOps {
  /* 1 */ QueryInterfaceOp<InterfaceObject> queryInterface;
  /* 2 */ AddRefOp<InterfaceObject> addRef;
  /* 3 */ ReleaseOp<InterfaceObject> release;
  /* 4 */ RegisterOp registerClass;  // Register
};

struct ScriptingInterfaceOps {
  /* 1 */ QueryInterfaceOp<InterfaceObject> queryInterface;
  /* 2 */ AddRefOp<InterfaceObject> addRef;
  /* 3 */ ReleaseOp<InterfaceObject> release;
  /* 4 */ CallOp call;       // Call
  /* 5 */ CallOp hyphenate;  // Hyphenate, reached by Call through this entry
};

static_assert(offsetof(RegistrationInterfaceOps, registerClass) == operationOffset(4));
static_assert(offsetof(ScriptingInterfaceOps, call) == operationOffset(4));
static_assert(offsetof(ScriptingInterfaceOps, hyphenate) == operationOffset(5));

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InterfaceObject) == 12);
static_assert(offsetof(InterfaceObject, owner) == 4);
static_assert(offsetof(InterfaceObject, refCount) == 8);
#endif

}  // namespace syllabix
