// The host's records and the operation tables of its services, as the
// module sees them. Every host object begins with a reference to its table;
// an operation is called by its position (from 1) with the object first.
// Positions 1 to 3 are always QueryInterface, AddRef and Release. Positions
// the module never calls are placeholder entries, so that each entry sits at
// its position. Record offsets and table positions are pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host/calling_convention.h"
#include "frame/host/host_ids.h"
#include "frame/host/host_status.h"

namespace syllabix {

// A position the module never calls.
using UnusedOp = void(SYLLABIX_HOSTCALL*)();

template <typename Self>
using QueryInterfaceOp = HostStatus(SYLLABIX_HOSTCALL*)(Self* self, const HostId* interfaceId, void** object);
template <typename Self>
using AddRefOp = std::uint32_t(SYLLABIX_HOSTCALL*)(Self* self);  // the new count
template <typename Self>
using ReleaseOp = std::uint32_t(SYLLABIX_HOSTCALL*)(Self* self);  // the new count

// --- Records ---------------------------------------------------------------

// 8 opaque bytes, passed by reference.
struct HostValue {
  std::uint32_t opaque[2];
};

// method index and argument count are 32-bit; argument 0 is the object.
//   byte:  0         8             12          20              24
//          host's    methodIndex   result      argumentCount   arguments
struct HostCallRecord {
  std::uint8_t hostBytes[8];
  std::int32_t methodIndex;
  HostValue result;
  std::int32_t argumentCount;  // argument 0 counted
  HostValue* arguments;
};

struct HostObject;
struct HostCallback;
struct HostAllocator;
struct InstanceHeader;

struct InstanceOps {
  /* 1 */ QueryInterfaceOp<InstanceHeader> queryInterface;
  /* 2 */ AddRefOp<InstanceHeader> addRef;
  /* 3 */ ReleaseOp<InstanceHeader> release;
};

// The first 24 bytes of every instance (on 32-bit), set by the host.
//   byte:  0      4        8          12          16 to 23
//          ops    host's   callback   allocator   host's
struct InstanceHeader {
  const InstanceOps* ops;
  std::uint32_t hostWord;
  HostCallback* callback;
  HostAllocator* allocator;
  std::uint8_t hostTail[8];
};

// --- Services --------------------------------------------------------------

// Any host object whose own operations the module does not call.
struct HostObjectOps {
  /* 1 */ QueryInterfaceOp<HostObject> queryInterface;
  /* 2 */ AddRefOp<HostObject> addRef;
  /* 3 */ ReleaseOp<HostObject> release;
};
struct HostObject {
  const HostObjectOps* ops;
};

// Services with an interface id come from its QueryInterface; a missing one
// is answered with none.
struct HostCallbackOps {
  /* 1 */ QueryInterfaceOp<HostCallback> queryInterface;
  /* 2 */ AddRefOp<HostCallback> addRef;
  /* 3 */ ReleaseOp<HostCallback> release;
  /* 4 */ HostStatus(SYLLABIX_HOSTCALL* createInstance)(HostCallback* self, const HostId* classId,
                                                        const HostId* interfaceId, void** object);
};
struct HostCallback {
  const HostCallbackOps* ops;
};

struct HostAllocatorOps {
  /* 1 */ QueryInterfaceOp<HostAllocator> queryInterface;
  /* 2 */ AddRefOp<HostAllocator> addRef;
  /* 3 */ ReleaseOp<HostAllocator> release;
  /* 4 */ void*(SYLLABIX_HOSTCALL* allocate)(HostAllocator* self, std::uint32_t size);  // a block or none
  /* 5 */ void(SYLLABIX_HOSTCALL* free)(HostAllocator* self, void* block);
};
struct HostAllocator {
  const HostAllocatorOps* ops;
};

struct HostAppInfo;
struct HostAppInfoOps {
  /* 1 */ QueryInterfaceOp<HostAppInfo> queryInterface;
  /* 2 */ AddRefOp<HostAppInfo> addRef;
  /* 3 */ ReleaseOp<HostAppInfo> release;
  /* 4 */ HostStatus(SYLLABIX_HOSTCALL* getInfoString)(HostAppInfo* self, std::int32_t index, char* buffer,
                                                       std::uint32_t capacity);  // zero-terminated
};
struct HostAppInfo {
  const HostAppInfoOps* ops;
};
inline constexpr std::int32_t infoIndexApplicationName = 5;
inline constexpr std::int32_t infoIndexSix = 6;  // read at registration, not used

struct HostDictionary;
struct HostDictionaryOps {
  /* 1 */ QueryInterfaceOp<HostDictionary> queryInterface;
  /* 2 */ AddRefOp<HostDictionary> addRef;
  /* 3 */ ReleaseOp<HostDictionary> release;
  /* 4 */ UnusedOp unused4;
  /* 5 */ UnusedOp unused5;
  /* 6 */ UnusedOp unused6;
  /* 7 */ HostStatus(SYLLABIX_HOSTCALL* put)(HostDictionary* self, std::int32_t type, const void* data,
                                             std::int32_t zero, const char* key);
};
// Never released by the module.
struct HostDictionary {
  const HostDictionaryOps* ops;
};
inline constexpr std::int32_t dictionaryTypeInteger = 3;  // data: a 32-bit integer
inline constexpr std::int32_t dictionaryTypeText = 9;     // data: a zero-terminated text, taken during Put

// Register's opaque handle, given back unchanged to AddRegistryEntry.
using RegistrationHandle = void*;

struct HostRegistryCache;
struct HostRegistryCacheOps {
  /* 1 */ QueryInterfaceOp<HostRegistryCache> queryInterface;
  /* 2 */ AddRefOp<HostRegistryCache> addRef;
  /* 3 */ ReleaseOp<HostRegistryCache> release;
  /* 4 */ UnusedOp unused4;
  /* 5 */ UnusedOp unused5;
  /* 6 */ UnusedOp unused6;
  /* 7 */ UnusedOp unused7;
  /* 8 */ HostStatus(SYLLABIX_HOSTCALL* addRegistryEntry)(HostRegistryCache* self, RegistrationHandle handle,
                                                          const HostId* classId, const HostId* interfaceId,
                                                          HostDictionary** entry);
};
struct HostRegistryCache {
  const HostRegistryCacheOps* ops;
};

// Lengths leave out the terminating zero; capacities count it.
struct HostValues;
struct HostValuesOps {
  /*  1 */ QueryInterfaceOp<HostValues> queryInterface;
  /*  2 */ AddRefOp<HostValues> addRef;
  /*  3 */ ReleaseOp<HostValues> release;
  /*  4 */ UnusedOp unused4;
  /*  5 */ UnusedOp unused5;
  /*  6 */ UnusedOp unused6;
  /*  7 */ UnusedOp unused7;
  /*  8 */ UnusedOp unused8;
  /*  9 */ HostStatus(SYLLABIX_HOSTCALL* valueToInteger)(HostValues* self, const HostValue* value,
                                                         std::int32_t* integer);
  /* 10 */ UnusedOp unused10;
  /* 11 */ UnusedOp unused11;
  /* 12 */ HostStatus(SYLLABIX_HOSTCALL* valueStringLength)(HostValues* self, const HostValue* value,
                                                            std::uint32_t* length);
  /* 13 */ HostStatus(SYLLABIX_HOSTCALL* valueToString)(HostValues* self, const HostValue* value, char* buffer,
                                                        std::uint32_t capacity);
  /* 14 */ UnusedOp unused14;
  /* 15 */ UnusedOp unused15;
  /* 16 */ UnusedOp unused16;
  /* 17 */ UnusedOp unused17;
  /* 18 */ HostStatus(SYLLABIX_HOSTCALL* integerToValue)(HostValues* self, std::int32_t integer, HostValue* value);
  /* 19 */ UnusedOp unused19;
  /* 20 */ UnusedOp unused20;
  /* 21 */ HostStatus(SYLLABIX_HOSTCALL* stringToValue)(HostValues* self, const char* text, HostValue* value);
};
struct HostValues {
  const HostValuesOps* ops;
};

// The call context that Call holds while it runs: contextService hands out
// a contextObject, which hands out a contextDetail.
struct ContextObject;
using ContextDetail = HostObject;

struct ContextService;
struct ContextServiceOps {
  /* 1 */ QueryInterfaceOp<ContextService> queryInterface;
  /* 2 */ AddRefOp<ContextService> addRef;
  /* 3 */ ReleaseOp<ContextService> release;
  /* 4 */ UnusedOp unused4;
  /* 5 */ UnusedOp unused5;
  /* 6 */ UnusedOp unused6;
  /* 7 */ HostStatus(SYLLABIX_HOSTCALL* fetchContextObject)(ContextService* self, ContextObject** object);
};
struct ContextService {
  const ContextServiceOps* ops;
};

struct ContextObjectOps {
  /*  1 */ QueryInterfaceOp<ContextObject> queryInterface;
  /*  2 */ AddRefOp<ContextObject> addRef;
  /*  3 */ ReleaseOp<ContextObject> release;
  /*  4 */ UnusedOp unused4;
  /*  5 */ UnusedOp unused5;
  /*  6 */ UnusedOp unused6;
  /*  7 */ UnusedOp unused7;
  /*  8 */ UnusedOp unused8;
  /*  9 */ UnusedOp unused9;
  /* 10 */ UnusedOp unused10;
  /* 11 */ UnusedOp unused11;
  /* 12 */ UnusedOp unused12;
  /* 13 */ UnusedOp unused13;
  /* 14 */ UnusedOp unused14;
  /* 15 */ UnusedOp unused15;
  /* 16 */ UnusedOp unused16;
  /* 17 */ UnusedOp unused17;
  /* 18 */ UnusedOp unused18;
  /* 19 */ UnusedOp unused19;
  /* 20 */ UnusedOp unused20;
  /* 21 */ UnusedOp unused21;
  /* 22 */ UnusedOp unused22;
  /* 23 */ UnusedOp unused23;
  /* 24 */ UnusedOp unused24;
  /* 25 */ HostStatus(SYLLABIX_HOSTCALL* fetchContextDetail)(ContextObject* self, ContextDetail** detail);
};
struct ContextObject {
  const ContextObjectOps* ops;
};

// --- Pinned layout ---------------------------------------------------------

// Byte offset of the entry at this position of an operation table.
constexpr std::size_t operationOffset(int position) {
  return static_cast<std::size_t>(position - 1) * sizeof(UnusedOp);
}

static_assert(sizeof(HostValue) == 8);
static_assert(offsetof(HostCallbackOps, createInstance) == operationOffset(4));
static_assert(offsetof(HostAllocatorOps, allocate) == operationOffset(4));
static_assert(offsetof(HostAllocatorOps, free) == operationOffset(5));
static_assert(offsetof(HostAppInfoOps, getInfoString) == operationOffset(4));
static_assert(offsetof(HostDictionaryOps, put) == operationOffset(7));
static_assert(offsetof(HostRegistryCacheOps, addRegistryEntry) == operationOffset(8));
static_assert(offsetof(HostValuesOps, valueToInteger) == operationOffset(9));
static_assert(offsetof(HostValuesOps, valueStringLength) == operationOffset(12));
static_assert(offsetof(HostValuesOps, valueToString) == operationOffset(13));
static_assert(offsetof(HostValuesOps, integerToValue) == operationOffset(18));
static_assert(offsetof(HostValuesOps, stringToValue) == operationOffset(21));
static_assert(offsetof(ContextServiceOps, fetchContextObject) == operationOffset(7));
static_assert(offsetof(ContextObjectOps, fetchContextDetail) == operationOffset(25));

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InstanceHeader) == 24);
static_assert(offsetof(InstanceHeader, ops) == 0);
static_assert(offsetof(InstanceHeader, callback) == 8);
static_assert(offsetof(InstanceHeader, allocator) == 12);
static_assert(offsetof(HostCallRecord, methodIndex) == 8);
static_assert(offsetof(HostCallRecord, result) == 12);
static_assert(offsetof(HostCallRecord, argumentCount) == 20);
static_assert(offsetof(HostCallRecord, arguments) == 24);
#endif

}  // namespace syllabix
