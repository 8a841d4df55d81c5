// The five entry points the module exports by name, as the host calls them,
// and their types for a host that looks them up. The export list,
// syllabix.def at the top of the tree, names the same five.
#pragma once

#include <cstdint>

#include "frame/class_catalogue.h"
#include "frame/host/calling_convention.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"
#include "frame/host/interface_object.h"

extern "C" {

// The form of a class: its instance size and its create and destroy
// operations. No class id means the first class. statusOk or
// statusNoSuchClass; on statusNoSuchClass nothing is written.
syllabix::HostStatus SYLLABIX_HOSTCALL DllGetClassForm(const syllabix::HostId* classId, std::uint32_t* instanceSize,
                                                       syllabix::CreateOp* create, syllabix::DestroyOp* destroy);

// The class listing: five ClassInfoEntry records (each class, then its
// interface, then the terminator) in one block of the allocator's, which
// belongs to the host from then on. statusOk, or statusOutOfMemory and none.
syllabix::HostStatus SYLLABIX_HOSTCALL DllGetClassInfo(syllabix::HostAllocator* allocator,
                                                       syllabix::ClassInfoEntry** listing);

// A new interface object on the instance for the interface id, among the
// interfaces of the class (of every class when no class id is given): the
// factory's status, or statusRefused with nothing written.
syllabix::HostStatus SYLLABIX_HOSTCALL DllGetInterface(syllabix::InstanceHeader* instance,
                                                       const syllabix::HostId* classId,
                                                       const syllabix::HostId* interfaceId,
                                                       syllabix::InterfaceObject** object);

// Always statusNoSuchClass; its arguments are not read.
syllabix::HostStatus SYLLABIX_HOSTCALL DllGetClassObject(const void* classId, const void* interfaceId,
                                                         void** object);

// statusBusy while an interface object is alive, else statusOk.
syllabix::HostStatus SYLLABIX_HOSTCALL DllCanUnloadNow();

}  // extern "C"

namespace syllabix {

using DllGetClassFormFn = decltype(&DllGetClassForm);
using DllGetClassInfoFn = decltype(&DllGetClassInfo);
using DllGetInterfaceFn = decltype(&DllGetInterface);
using DllGetClassObjectFn = decltype(&DllGetClassObject);
using DllCanUnloadNowFn = decltype(&DllCanUnloadNow);

// The native module's one further export, for tests that load it: where its
// messages go (none: standard error). The Windows module does not have it.
inline constexpr const char* installMessageSinkExport = "SyllabixInstallMessageSink";
using InstallMessageSinkFn = void (*)(void (*sink)(const char* text, void* context), void* context);

}  // namespace syllabix
