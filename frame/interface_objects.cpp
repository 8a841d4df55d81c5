// Interface objects and their two operation tables. The references an
// object holds on its owner:
//
//   making         owner AddRef twice: the object's own life, the reference handed out
//   AddRef         owner AddRef, then refCount + 1
//   Release        refCount - 1; at 0: Free, liveObjectCount - 1, owner Release (own life);
//                  then in every case owner Release (the reference given up)
//
// refCount and liveObjectCount are plain counters: one caller at a time.
#include "frame/interface_objects.h"

#include <new>

#include "frame/frame_state.h"
#include "scripting/hyphenate_method.h"
#include "scripting/registration.h"

namespace syllabix {
namespace {

HostStatus makeInterface(InstanceHeader* instance, InterfaceObject** object, InterfaceOps ops) {
  if (object == nullptr) return statusRefused;
  *object = nullptr;
  InterfaceObject* made = newInterfaceObject(instance);
  if (made == nullptr) return statusOutOfMemory;
  made->ops = ops;
  *object = made;
  return statusOk;
}

}  // namespace

InterfaceObject* newInterfaceObject(InstanceHeader* instance) {
  if (instance == nullptr || instance->ops == nullptr || instance->allocator == nullptr) return nullptr;
  HostAllocator* allocator = instance->allocator;
  void* block = allocator->ops->allocate(allocator, sizeof(InterfaceObject));
  if (block == nullptr) return nullptr;
  auto* object = new (block) InterfaceObject{{nullptr}, instance, 1};
  instance->ops->addRef(instance);
  instance->ops->addRef(instance);
  ++liveObjectCount;
  return object;
}

HostStatus makeRegistrationInterface(InstanceHeader* instance, InterfaceObject** object) {
  try {
    return makeInterface(instance, object, {.registration = &registrationInterfaceOps});
  } catch (...) {
    return statusOfCurrentException();
  }
}

HostStatus makeScriptingInterface(InstanceHeader* instance, InterfaceObject** object) {
  try {
    return makeInterface(instance, object, {.scripting = &scriptingInterfaceOps});
  } catch (...) {
    return statusOfCurrentException();
  }
}

// The object answers exactly as its instance does.
HostStatus SYLLABIX_HOSTCALL interfaceQueryInterface(InterfaceObject* self, const HostId* interfaceId,
                                                     void** object) {
  try {
    if (self == nullptr || self->owner == nullptr) return statusRefused;
    InstanceHeader* owner = self->owner;
    return owner->ops->queryInterface(owner, interfaceId, object);
  } catch (...) {
    return statusOfCurrentException();
  }
}

std::uint32_t SYLLABIX_HOSTCALL interfaceAddRef(InterfaceObject* self) {
  if (self == nullptr) return 0;
  try {
    InstanceHeader* owner = self->owner;
    owner->ops->addRef(owner);
  } catch (...) {
  }
  return ++self->refCount;
}

// The owner is taken from the object before its memory goes back.
std::uint32_t SYLLABIX_HOSTCALL interfaceRelease(InterfaceObject* self) {
  if (self == nullptr) return 0;
  InstanceHeader* owner = self->owner;
  const std::uint32_t count = --self->refCount;
  try {
    if (count == 0) {
      HostAllocator* allocator = owner->allocator;
      allocator->ops->free(allocator, self);
      --liveObjectCount;
      owner->ops->release(owner);
    }
    owner->ops->release(owner);
  } catch (...) {
  }
  return count;
}

const RegistrationInterfaceOps registrationInterfaceOps = {
    /* 1 */ interfaceQueryInterface,
    /* 2 */ interfaceAddRef,
    /* 3 */ interfaceRelease,
    /* 4 */ Register,
};

const ScriptingInterfaceOps scriptingInterfaceOps = {
    /* 1 */ interfaceQueryInterface,
    /* 2 */ interfaceAddRef,
    /* 3 */ interfaceRelease,
    /* 4 */ Call,
    /* 5 */ Hyphenate,
};

}  // namespace syllabix
