// Register. HostAppInfo is taken from the owner's HostCallback for the
// length of the call and released on every path once it is held; the copy
// of the message table comes from the owner's HostAllocator and goes back
// to it right after Put, which has taken the text by then.
#include "scripting/registration.h"

#include <cstring>

#include "frame/host/host_ids.h"

namespace syllabix {
namespace {

HostStatus fileEntries(InstanceHeader& instance, HostAppInfo* appInfo, HostRegistryCache* cache,
                       RegistrationHandle handle) {
  // Only Director: the whole name, byte for byte.
  char info[applicationNameCapacity];
  info[0] = '\0';
  HostStatus status = appInfo->ops->getInfoString(appInfo, infoIndexApplicationName, info, sizeof info);
  if (status != statusOk) return status;
  info[sizeof info - 1] = '\0';
  if (std::strcmp(info, "Director") != 0) return statusRefused;
  status = appInfo->ops->getInfoString(appInfo, infoIndexSix, info, sizeof info);
  if (status != statusOk) return status;

  // The option; whether it could be filed is not looked at.
  HostDictionary* option = nullptr;
  cache->ops->addRegistryEntry(cache, handle, &scriptingClassId, &loadControlEntryId, &option);
  if (option != nullptr) {
    option->ops->put(option, dictionaryTypeInteger, &loadControlOptions, 0, "XtraLoadControlOptions");
  }

  // The message table.
  HostDictionary* table = nullptr;
  status = cache->ops->addRegistryEntry(cache, handle, &scriptingClassId, &scriptingInterfaceId, &table);
  if (status != statusOk) return status;
  if (table == nullptr) return statusRefused;  // success without an entry
  HostAllocator* allocator = instance.allocator;
  void* copy = allocator->ops->allocate(allocator, sizeof messageTable);
  if (copy == nullptr) return statusOutOfMemory;
  std::memcpy(copy, messageTable, sizeof messageTable);
  status = table->ops->put(table, dictionaryTypeText, copy, 0, "msgTable");
  allocator->ops->free(allocator, copy);
  return status;
}

}  // namespace

HostStatus SYLLABIX_HOSTCALL Register(InterfaceObject* self, HostRegistryCache* cache, RegistrationHandle handle) {
  HostAppInfo* appInfo = nullptr;
  try {
    if (self == nullptr || self->owner == nullptr || cache == nullptr) return statusRefused;
    InstanceHeader& instance = *self->owner;
    HostCallback* callback = instance.callback;
    if (callback == nullptr || instance.allocator == nullptr) return statusRefused;

    void* service = nullptr;
    const HostStatus found = callback->ops->queryInterface(callback, &hostAppInfoId, &service);
    if (found != statusOk) return found;
    appInfo = static_cast<HostAppInfo*>(service);
    if (appInfo == nullptr) return statusRefused;  // success without a reference

    const HostStatus status = fileEntries(instance, appInfo, cache, handle);
    HostAppInfo* held = appInfo;
    appInfo = nullptr;
    held->ops->release(held);
    return status;
  } catch (...) {
    const HostStatus status = statusOfCurrentException();
    try {
      if (appInfo != nullptr) appInfo->ops->release(appInfo);
    } catch (...) {
    }
    return status;
  }
}

}  // namespace syllabix
