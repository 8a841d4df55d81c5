// The module's exported entry points. Three are walks of the catalogue with
// visitors of their own; DllGetClassObject answers a constant and
// DllCanUnloadNow reads liveObjectCount. On Windows, the entry-point
// notification accepts every reason and does nothing else. No exception
// leaves any of them.
#include "frame/module_exports.h"

#include "frame/frame_state.h"

#if !defined(_WIN32)
#include "scripting/message_sink.h"
#endif

namespace syllabix {
namespace {

// --- DllGetClassForm ---------------------------------------------------------

struct ClassFormRequest {
  std::uint32_t* instanceSize;
  CreateOp* create;
  DestroyOp* destroy;
  bool found;
};

// The first class the walk reaches is the one; its version is not reported.
std::int32_t writeClassForm(const HostId&, std::uint32_t, std::uint32_t instanceSize, CreateOp create,
                            DestroyOp destroy, void* userData) {
  auto& request = *static_cast<ClassFormRequest*>(userData);
  if (request.instanceSize != nullptr) *request.instanceSize = instanceSize;
  if (request.create != nullptr) *request.create = create;
  if (request.destroy != nullptr) *request.destroy = destroy;
  request.found = true;
  return 1;
}

// --- DllGetInterface ---------------------------------------------------------

struct InterfaceRequest {
  const HostId* interfaceId;
  InterfaceFactory factory;
};

std::int32_t findFactory(const HostId&, std::uint32_t, const HostId& interfaceId, std::uint32_t,
                         InterfaceFactory factory, void* userData) {
  auto& request = *static_cast<InterfaceRequest*>(userData);
  if (!(interfaceId == *request.interfaceId)) return 0;
  request.factory = factory;
  return 1;
}

// --- DllGetClassInfo ---------------------------------------------------------

std::int32_t countClass(const HostId&, std::uint32_t, std::uint32_t, CreateOp, DestroyOp, void* userData) {
  ++*static_cast<std::uint32_t*>(userData);
  return 0;
}

std::int32_t countInterface(const HostId&, std::uint32_t, const HostId&, std::uint32_t, InterfaceFactory,
                            void* userData) {
  ++*static_cast<std::uint32_t*>(userData);
  return 0;
}

// The records still to fill; a walk that finds more entries than the first
// one counted stops.
struct ListingCursor {
  ClassInfoEntry* next;
  ClassInfoEntry* end;
};

std::int32_t appendEntry(ListingCursor& cursor, const ClassInfoEntry& entry) {
  if (cursor.next == cursor.end) return 1;
  *cursor.next++ = entry;
  return 0;
}

std::int32_t listClass(const HostId& classId, std::uint32_t version, std::uint32_t, CreateOp, DestroyOp,
                       void* userData) {
  return appendEntry(*static_cast<ListingCursor*>(userData),
                     {classId, version, classFactoryInterfaceId, classFactoryVersion});
}

std::int32_t listInterface(const HostId& classId, std::uint32_t version, const HostId& interfaceId,
                           std::uint32_t interfaceVersion, InterfaceFactory, void* userData) {
  return appendEntry(*static_cast<ListingCursor*>(userData), {classId, version, interfaceId, interfaceVersion});
}

HostStatus listCatalogue(HostAllocator* allocator, ClassInfoEntry** listing) {
  std::uint32_t count = 0;
  enumerateCatalogue(nullptr, countClass, countInterface, &count);

  const std::uint32_t records = count + 1;  // and the terminator
  const auto bytes = static_cast<std::uint32_t>(records * sizeof(ClassInfoEntry));
  void* block = allocator != nullptr ? allocator->ops->allocate(allocator, bytes) : nullptr;
  *listing = static_cast<ClassInfoEntry*>(block);
  if (block == nullptr) return statusOutOfMemory;

  auto* entries = static_cast<ClassInfoEntry*>(block);
  ListingCursor cursor{entries, entries + count};
  enumerateCatalogue(nullptr, listClass, listInterface, &cursor);
  // The terminator, and any record the walk left unfilled: all zero bytes.
  for (ClassInfoEntry* entry = cursor.next; entry != entries + records; ++entry) *entry = ClassInfoEntry{};
  return statusOk;
}

}  // namespace
}  // namespace syllabix

using namespace syllabix;

extern "C" {

HostStatus SYLLABIX_HOSTCALL DllGetClassForm(const HostId* classId, std::uint32_t* instanceSize, CreateOp* create,
                                             DestroyOp* destroy) {
  try {
    ClassFormRequest request{instanceSize, create, destroy, false};
    enumerateCatalogue(classId, writeClassForm, nullptr, &request);
    return request.found ? statusOk : statusNoSuchClass;
  } catch (...) {
    return statusOfCurrentException();
  }
}

HostStatus SYLLABIX_HOSTCALL DllGetClassInfo(HostAllocator* allocator, ClassInfoEntry** listing) {
  try {
    if (listing == nullptr) return statusRefused;
    return listCatalogue(allocator, listing);
  } catch (...) {
    return statusOfCurrentException();
  }
}

HostStatus SYLLABIX_HOSTCALL DllGetInterface(InstanceHeader* instance, const HostId* classId,
                                             const HostId* interfaceId, InterfaceObject** object) {
  try {
    if (interfaceId == nullptr) return statusRefused;
    InterfaceRequest request{interfaceId, nullptr};
    enumerateCatalogue(classId, nullptr, findFactory, &request);
    if (request.factory == nullptr) return statusRefused;
    return request.factory(instance, object);
  } catch (...) {
    return statusOfCurrentException();
  }
}

HostStatus SYLLABIX_HOSTCALL DllGetClassObject(const void*, const void*, void**) { return statusNoSuchClass; }

HostStatus SYLLABIX_HOSTCALL DllCanUnloadNow() { return liveObjectCount != 0 ? statusBusy : statusOk; }

#if defined(_WIN32)
// The entry-point notification, for process and thread attach and detach:
// accepted, with no other effect. Not in the export list.
int SYLLABIX_HOSTCALL DllMain(void* module, unsigned long reason, void* reserved);
int SYLLABIX_HOSTCALL DllMain(void*, unsigned long, void*) { return 1; }
#else
// Tests that load the native module see its messages through this.
void SyllabixInstallMessageSink(void (*sink)(const char* text, void* context), void* context);
void SyllabixInstallMessageSink(void (*sink)(const char* text, void* context), void* context) {
  installModuleMessageSink(sink, context);
}
#endif

}  // extern "C"
