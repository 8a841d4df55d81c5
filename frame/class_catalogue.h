// The module's fixed catalogue: two classes, each with exactly one
// interface, in the order of every walk and of the class listing.
//
//   RegistrationClass  24 bytes (the header)   -> RegistrationInterface
//   ScriptingClass     96 bytes (header, the    -> ScriptingInterface
//                      thirteen references and
//                      20 spare bytes)
//
// Sizes are those of 32-bit builds; elsewhere they are the sizes of the same
// records with the platform's pointers. enumerateCatalogue is the one walk
// behind the entry points' lookups; ClassInfoEntry is the 40-byte record of
// the listing the host receives.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "frame/host/calling_convention.h"
#include "frame/host/host_ids.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"
#include "frame/host/interface_object.h"
#include "frame/host/scripting_instance.h"

namespace syllabix {

// The version of both classes and both interfaces.
inline constexpr std::uint32_t classVersion = 0x01000040;

// A class's create and destroy operations, called by the host on instance
// memory it provides with the InstanceHeader set.
using CreateOp = HostStatus(SYLLABIX_HOSTCALL*)(InstanceHeader* instance);
using DestroyOp = void(SYLLABIX_HOSTCALL*)(InstanceHeader* instance);

// An interface's factory: a new interface object on the instance, or none.
using InterfaceFactory = HostStatus (*)(InstanceHeader* instance, InterfaceObject** object);

inline constexpr std::uint32_t registrationInstanceSize = sizeof(InstanceHeader);
inline constexpr std::uint32_t scriptingInstanceSize = sizeof(ScriptingClassInstance);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(registrationInstanceSize == 24);
static_assert(scriptingInstanceSize == 96);
#endif

// Visitors answer 0 to go on; anything else stops the walk and becomes its
// result.
using ClassVisitor = std::int32_t (*)(const HostId& classId, std::uint32_t version,
                                      std::uint32_t instanceSize, CreateOp create, DestroyOp destroy,
                                      void* userData);
using InterfaceVisitor = std::int32_t (*)(const HostId& classId, std::uint32_t version,
                                          const HostId& interfaceId, std::uint32_t interfaceVersion,
                                          InterfaceFactory factory, void* userData);

// Takes the classes in catalogue order, only the one whose id equals
// classFilter when it is given; for each, the class visitor, then the
// visitor of its interface, each when given. 0 when nothing stopped it.
std::int32_t enumerateCatalogue(const HostId* classFilter, ClassVisitor classVisitor,
                                InterfaceVisitor interfaceVisitor, void* userData);

// One record of the class listing. A class entry names the class factory
// interface with version 1; an interface entry names its interface; the
// terminator's ids are all zero.
//   byte:  0          16              20            36
//          classId    classVersion    interfaceId   interfaceVersion
struct ClassInfoEntry {
  HostId classId;
  std::uint32_t classVersion;
  HostId interfaceId;
  std::uint32_t interfaceVersion;
};

inline constexpr std::uint32_t classFactoryVersion = 1;

static_assert(std::endian::native == std::endian::little, "the listing's numbers are little-endian");
static_assert(sizeof(ClassInfoEntry) == 40);
static_assert(offsetof(ClassInfoEntry, classId) == 0);
static_assert(offsetof(ClassInfoEntry, classVersion) == 16);
static_assert(offsetof(ClassInfoEntry, interfaceId) == 20);
static_assert(offsetof(ClassInfoEntry, interfaceVersion) == 36);

}  // namespace syllabix
