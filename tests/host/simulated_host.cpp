// The simulated host. Every host object is a Hosted record: the object as
// the module sees it (its first word the operation table), then the state
// it belongs to and its place in the object table, which counts the
// references handed out for it.
#include "tests/host/simulated_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

namespace syllabix::simulated {

using State = SimulatedHost::State;

namespace {

// Plays the host in memory: its objects' operation tables lead to the functions here, which find
// the shared State, note the call in the log and answer from what the test stored there. Host
// objects reach the State through hosted(), instances through the header's hostTail. References
// are only counted and never end an object's life; problems() reads the balances, the live blocks
// and the incidents. Values are handles into a table that only grows, so they stay good as long as
// the host. Settings such as leaveOut or failOn must be made before the module call they are to
// change.
template <typename Face>
struct Hosted {
  Face face;  // first, so that the module's reference is the record's address
  State* state;
  std::size_t object;
};

// The way back from the pointer the module holds to the whole record. It works only for a face
// that is the first member of a Hosted record; instances go through stateOf instead.
template <typename Face>
Hosted<Face>& hosted(Face* self) {
  return *reinterpret_cast<Hosted<Face>*>(self);
}

// The count is signed, so that a reference given back too often shows as a negative number instead
// of wrapping round to a huge one.
struct ObjectRecord {
  std::string name;
  std::int64_t references = 0;  // handed out and not yet given back
};

// One value with the answers a test has set for it. A conversion looks at failures first and at
// the held value last, so one record can hold a good string and still refuse to be read.
struct ValueRecord {
  Value value;
  std::string label;
  std::map<Conversion, HostStatus> failures;
  // Stands in for the true length and is looked at before the type, so even a value that is no
  // string can report one.
  std::optional<std::uint32_t> reportedLength;
  bool unterminated = false;
  // Read by valueToInteger alone, and only when that conversion is set to fail.
  std::optional<std::int32_t> writtenBeforeFailing;
};

// The memory is made of max_align_t units, so that the header and whatever the module keeps behind
// it are aligned for ordinary types. The record outlives the memory, which deleteInstance resets.
struct InstanceRecord {
  std::unique_ptr<std::max_align_t[]> memory;
  std::size_t object;
};

constexpr std::uint32_t valueMark = 0x564D5953;  // the second word of every value the host makes

// leftOut is separate from the status, so a service can also be missing while the call reports
// statusOk. The status counts only when leftOut is set.
struct ServiceAnswer {
  bool leftOut = false;
  HostStatus status = statusRefused;
};

// As with services, failing decides and the status is only what is reported: a null object
// together with statusOk is possible.
struct FetchAnswer {
  bool failing = false;
  HostStatus status = statusOk;
};

}  // namespace

// The records hold plain pointers to this State, so it must not move once they are placed;
// SimulatedHost therefore keeps it behind a unique_ptr.
struct SimulatedHost::State {
  std::vector<ObjectRecord> objects;
  std::vector<std::string> log;
  std::vector<std::string> incidents;  // problems seen as they happened

  Hosted<HostCallback> callback{};
  Hosted<HostAllocator> allocator{};
  Hosted<HostRegistryCache> registryCache{};
  Hosted<HostAppInfo> appInfo{};
  Hosted<HostValues> values{};
  Hosted<ContextService> contextService{};
  // Indexed by the service's number. The places of services that have a record of their own above
  // stay unused.
  Hosted<HostObject> plainServices[serviceCount]{};  // the services without operations of their own
  Hosted<ContextObject> contextObject{};
  Hosted<HostObject> contextDetail{};
  ServiceAnswer serviceAnswers[serviceCount];
  FetchAnswer fetchAnswers[2];

  std::vector<std::unique_ptr<InstanceRecord>> instances;
  HostStatus instanceQueryStatus = statusRefused;
  void* instanceQueryReference = nullptr;

  std::vector<ValueRecord> valueRecords;
  std::map<Conversion, HostStatus> writeFailures;
  std::map<Conversion, std::function<void()>> pendingActions;

  // Runs, once, the action waiting for this conversion.
  void runPendingAction(Conversion conversion) {
    auto pending = pendingActions.find(conversion);
    if (pending == pendingActions.end()) return;
    // The action is moved out and its entry erased before it runs. It may therefore call the same
    // conversion without starting itself again, or queue a new action for it that isn't erased
    // afterwards.
    std::function<void()> action = std::move(pending->second);
    pendingActions.erase(pending);
    action();
  }

  std::map<std::int32_t, std::string> infoStrings{{infoIndexApplicationName, "Director"}, {infoIndexSix, "11.5"}};
  std::map<std::int32_t, HostStatus> infoFailures;

  std::vector<RegistryEntry> entries;
  // A deque, because the module keeps pointers to these records and emplace_back leaves existing
  // elements where they are; a vector would move them as it grows.
  std::deque<Hosted<HostDictionary>> dictionaries;  // dictionaries[i] is the entry entries[i]
  // Counts from 1 and includes the calls that fail, so the numbers given to failRegistryEntry are
  // those of the calls as made.
  int registryEntryCalls = 0;
  std::map<int, HostStatus> registryEntryFailures;
  std::map<std::string, HostStatus> putFailures;

  // The size of each block by its address. A block is in here exactly as long as it is allocated.
  std::map<const void*, std::size_t> blocks;
  bool refusing = false;

  // Objects are named by index and not by pointer, since the vector may move when it grows.
  // Nothing is removed from it, so an index stays good.
  std::size_t addObject(const std::string& name) {
    objects.push_back({name, 0});
    return objects.size() - 1;
  }

  // The type of ops is written with decltype so that Face is deduced from the record alone. Each
  // call adds a new object, so a record must be placed just once.
  template <typename Face>
  void place(Hosted<Face>& record, const decltype(Face::ops) ops, const std::string& name) {
    record.face.ops = ops;
    record.state = this;
    record.object = addObject(name);
  }

  void note(std::string entry) { log.push_back(std::move(entry)); }
  const std::string& nameOf(std::size_t object) const { return objects[object].name; }

  // Adds one for the host's own reference: two handed out give 3. After too many releases the
  // answer stops at 0, while the stored count goes on below zero.
  std::uint32_t countFor(std::size_t object) const {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(objects[object].references + 1, 0));
  }

  // The face is the first member, so this address leads back to the record. It is returned untyped
  // because the module's out parameter is a void pointer.
  void* serviceFace(Service service) {
    switch (service) {
      case Service::hostAppInfo: return &appInfo.face;
      case Service::hostValues: return &values.face;
      case Service::contextService: return &contextService.face;
      default: return &plainServices[static_cast<int>(service)].face;
    }
  }

  // Must choose the same record as serviceFace; otherwise handOut would count the reference for
  // another object than the one it gives.
  std::size_t serviceObject(Service service) {
    switch (service) {
      case Service::hostAppInfo: return appInfo.object;
      case Service::hostValues: return values.object;
      case Service::contextService: return contextService.object;
      default: return plainServices[static_cast<int>(service)].object;
    }
  }

  // The service, or none with the status it is left out with.
  HostStatus handOut(Service service, void** reference) {
    const ServiceAnswer& answer = serviceAnswers[static_cast<int>(service)];
    if (answer.leftOut) {
      *reference = nullptr;
      return answer.status;
    }
    // The reference handed out is counted without an AddRef in the log; the module owes a Release
    // for it.
    ++objects[serviceObject(service)].references;
    *reference = serviceFace(service);
    return statusOk;
  }

  // The first word is the index plus one, so handle 1 is record 0, and a handle of zeros is
  // refused. An unknown handle becomes an incident under the name of the operation and gives null,
  // which callers must check.
  ValueRecord* valueRecord(const HostValue* value, const char* operation) {
    if (value != nullptr && value->opaque[1] == valueMark && value->opaque[0] >= 1 &&
        value->opaque[0] <= valueRecords.size()) {
      return &valueRecords[value->opaque[0] - 1];
    }
    incidents.push_back(std::string("HostValues.") + operation + " of a value the host never made");
    return nullptr;
  }

  // The size after the push is the handle's one-based index. The push may move the records, so a
  // ValueRecord pointer taken earlier doesn't outlast it; a handle does.
  HostValue newValue(const Value& value, const std::string& label) {
    valueRecords.push_back({value, label, {}, std::nullopt, false, std::nullopt});
    return HostValue{{static_cast<std::uint32_t>(valueRecords.size()), valueMark}};
  }
};

namespace {

// --- Shared operations -------------------------------------------------------

template <typename Face>
std::uint32_t SYLLABIX_HOSTCALL addRef(Face* self) {
  Hosted<Face>& record = hosted(self);
  State& state = *record.state;
  state.note(state.nameOf(record.object) + ".AddRef");
  ++state.objects[record.object].references;
  return state.countFor(record.object);
}

// Nothing is freed at zero. The record stays readable, so a further Release is still logged and
// counted, and problems() can name the object.
template <typename Face>
std::uint32_t SYLLABIX_HOSTCALL release(Face* self) {
  Hosted<Face>& record = hosted(self);
  State& state = *record.state;
  state.note(state.nameOf(record.object) + ".Release");
  --state.objects[record.object].references;
  return state.countFor(record.object);
}

// Services other than the callback offer no further interface.
template <typename Face>
HostStatus SYLLABIX_HOSTCALL queryInterface(Face* self, const HostId* interfaceId, void** reference) {
  Hosted<Face>& record = hosted(self);
  State& state = *record.state;
  state.note(state.nameOf(record.object) + ".QueryInterface(" + describeId(*interfaceId) + ")");
  *reference = nullptr;
  return statusRefused;
}

// --- HostCallback ------------------------------------------------------------

HostStatus SYLLABIX_HOSTCALL callbackQueryInterface(HostCallback* self, const HostId* interfaceId, void** reference) {
  State& state = *hosted(self).state;
  state.note("HostCallback.QueryInterface(" + describeId(*interfaceId) + ")");
  for (int i = 0; i < serviceCount; ++i) {
    const auto service = static_cast<Service>(i);
    // serviceId gives a class id for createdObject, which is made through createInstance; asking
    // for it here is refused.
    if (service != Service::createdObject && serviceId(service) == *interfaceId) {
      return state.handOut(service, reference);
    }
  }
  *reference = nullptr;
  return statusRefused;
}

// Both ids must match the one known pair. The answer comes from handOut, so leaveOut works for the
// created object as well.
HostStatus SYLLABIX_HOSTCALL createInstance(HostCallback* self, const HostId* classId, const HostId* interfaceId,
                                            void** reference) {
  State& state = *hosted(self).state;
  state.note("HostCallback.CreateInstance(" + describeId(*classId) + ", " + describeId(*interfaceId) + ")");
  if (*classId == createdObjectClassId && *interfaceId == createdObjectInterfaceId) {
    return state.handOut(Service::createdObject, reference);
  }
  *reference = nullptr;
  return statusRefused;
}

// The module calls by position, so the order of the functions must follow the numbers; the same
// holds for the tables below.
const HostCallbackOps callbackOps = {
    /* 1 */ callbackQueryInterface,
    /* 2 */ addRef<HostCallback>,
    /* 3 */ release<HostCallback>,
    /* 4 */ createInstance,
};

// --- HostAllocator -----------------------------------------------------------

void* SYLLABIX_HOSTCALL allocate(HostAllocator* self, std::uint32_t size) {
  // The request is noted before it can be refused, so the log shows refused allocations too.
  State& state = *hosted(self).state;
  state.note("HostAllocator.Allocate(" + std::to_string(size) + ")");
  if (state.refusing) return nullptr;
  // malloc(0) may give null, which the module would take for a refusal, so one byte is asked for.
  // The recorded size stays 0.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) state.blocks[block] = size;
  return block;
}

void SYLLABIX_HOSTCALL freeBlock(HostAllocator* self, void* block) {
  State& state = *hosted(self).state;
  if (block == nullptr) {
    state.note("HostAllocator.Free(none)");
    return;
  }
  // Only a block still in the table reaches free. A foreign pointer, or a block freed before whose
  // address hasn't been given out again, becomes an incident instead of harming the heap.
  auto found = state.blocks.find(block);
  if (found == state.blocks.end()) {
    state.note("HostAllocator.Free(foreign)");
    state.incidents.push_back("HostAllocator: Free of a block it never gave");
    return;
  }
  state.note("HostAllocator.Free(" + std::to_string(found->second) + ")");
  state.blocks.erase(found);
  std::free(block);
}

const HostAllocatorOps allocatorOps = {
    /* 1 */ queryInterface<HostAllocator>,
    /* 2 */ addRef<HostAllocator>,
    /* 3 */ release<HostAllocator>,
    /* 4 */ allocate,
    /* 5 */ freeBlock,
};

// --- HostAppInfo -------------------------------------------------------------

// Copies as much of the text as the capacity takes, and the zero.
void copyCut(const std::string& text, char* buffer, std::uint32_t capacity) {
  // Without this, capacity - 1 would wrap round to the largest number and the whole text would be
  // copied.
  if (capacity == 0) return;
  // The zero takes one byte of the capacity: "Director" with capacity 5 becomes "Dire" and the
  // zero.
  const std::size_t length = std::min<std::size_t>(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

HostStatus SYLLABIX_HOSTCALL getInfoString(HostAppInfo* self, std::int32_t index, char* buffer,
                                           std::uint32_t capacity) {
  State& state = *hosted(self).state;
  state.note("HostAppInfo.GetInfoString(" + std::to_string(index) + ", " + std::to_string(capacity) + ")");
  // A failure set for the index wins over a text stored under it, and the buffer is left as it
  // was.
  if (auto failure = state.infoFailures.find(index); failure != state.infoFailures.end()) return failure->second;
  auto text = state.infoStrings.find(index);
  if (text == state.infoStrings.end()) return statusRefused;
  copyCut(text->second, buffer, capacity);
  return statusOk;
}

const HostAppInfoOps appInfoOps = {
    /* 1 */ queryInterface<HostAppInfo>,
    /* 2 */ addRef<HostAppInfo>,
    /* 3 */ release<HostAppInfo>,
    /* 4 */ getInfoString,
};

// --- HostRegistryCache and HostDictionary ------------------------------------

HostStatus SYLLABIX_HOSTCALL put(HostDictionary* self, std::int32_t type, const void* data, std::int32_t zero,
                                 const char* key) {
  Hosted<HostDictionary>& record = hosted(self);
  State& state = *record.state;
  const std::string keyText = key != nullptr ? key : "(none)";
  state.note(state.nameOf(record.object) + ".Put(" + std::to_string(type) + ", " + keyText + ")");
  if (auto failure = state.putFailures.find(keyText); failure != state.putFailures.end()) return failure->second;
  if (data == nullptr) {
    state.incidents.push_back(state.nameOf(record.object) + ": Put without data");
    return statusRefused;
  }
  // The last field tells whether data is the start of a live allocator block; a pointer into the
  // middle of one doesn't count.
  DictionaryPut entry{type, keyText, zero, 0, {}, state.blocks.count(data) != 0};
  // The type decides which field is filled; for other types both keep their empty values. memcpy
  // reads the integer without relying on the alignment of data.
  if (type == dictionaryTypeInteger) std::memcpy(&entry.integer, data, sizeof entry.integer);
  if (type == dictionaryTypeText) entry.text = static_cast<const char*>(data);
  // The record knows its place among the objects but not among the entries, so it is found by
  // address; the same index then leads to its entry.
  for (std::size_t i = 0; i < state.dictionaries.size(); ++i) {
    if (&state.dictionaries[i] == &record) state.entries[i].puts.push_back(entry);
  }
  return statusOk;
}

// The null places keep put at its numbered position; this host has no operation behind them.
const HostDictionaryOps dictionaryOps = {
    /* 1 */ queryInterface<HostDictionary>,
    /* 2 */ addRef<HostDictionary>,
    /* 3 */ release<HostDictionary>,
    /* 4 */ nullptr,
    /* 5 */ nullptr,
    /* 6 */ nullptr,
    /* 7 */ put,
};

HostStatus SYLLABIX_HOSTCALL addRegistryEntry(HostRegistryCache* self, RegistrationHandle handle,
                                              const HostId* classId, const HostId* interfaceId,
                                              HostDictionary** entry) {
  State& state = *hosted(self).state;
  // Counted before the failure is looked up, so a call that fails uses up its number as well.
  const int callNumber = ++state.registryEntryCalls;
  state.note("HostRegistryCache.AddRegistryEntry(" + describeId(*classId) + ", " + describeId(*interfaceId) + ")");
  if (auto failure = state.registryEntryFailures.find(callNumber); failure != state.registryEntryFailures.end()) {
    *entry = nullptr;
    return failure->second;
  }
  // The entry and its dictionary are added together, after the failure check, so both lists keep
  // the same indexes; put relies on that.
  state.entries.push_back({handle, *classId, *interfaceId, {}});
  Hosted<HostDictionary>& dictionary = state.dictionaries.emplace_back();
  // The name takes the size after the push, so the first is "entry 1". No reference is counted for
  // the dictionary handed out: a Release without an AddRef before it appears in problems() as one
  // too many.
  state.place(dictionary, &dictionaryOps, "entry " + std::to_string(state.entries.size()));
  *entry = &dictionary.face;
  return statusOk;
}

const HostRegistryCacheOps registryCacheOps = {
    /* 1 */ queryInterface<HostRegistryCache>,
    /* 2 */ addRef<HostRegistryCache>,
    /* 3 */ release<HostRegistryCache>,
    /* 4 */ nullptr,
    /* 5 */ nullptr,
    /* 6 */ nullptr,
    /* 7 */ nullptr,
    /* 8 */ addRegistryEntry,
};

// --- HostValues --------------------------------------------------------------

// The failure the conversion was told to give, if any.
std::optional<HostStatus> failureOf(const ValueRecord& record, Conversion conversion) {
  // An empty optional means no failure was set. A set status is returned as it is, even statusOk,
  // and the conversion then ends without its usual output.
  auto failure = record.failures.find(conversion);
  if (failure == record.failures.end()) return std::nullopt;
  return failure->second;
}

HostStatus SYLLABIX_HOSTCALL valueToInteger(HostValues* self, const HostValue* value, std::int32_t* integer) {
  State& state = *hosted(self).state;
  ValueRecord* record = state.valueRecord(value, "ValueToInteger");
  state.note("HostValues.ValueToInteger(" + (record ? record->label : "?") + ")");
  state.runPendingAction(Conversion::valueToInteger);
  if (record == nullptr) return statusRefused;
  if (auto failure = failureOf(*record, Conversion::valueToInteger)) {
    // Lets the failing call leave a number in the output, so a caller that uses it despite the
    // status can be noticed.
    if (record->writtenBeforeFailing) *integer = *record->writtenBeforeFailing;
    return *failure;
  }
  const auto* held = std::get_if<std::int32_t>(&record->value);
  // Nothing is converted between types: the string "3" is a mismatch here, not the integer 3.
  if (held == nullptr) return statusTypeMismatch;
  *integer = *held;
  return statusOk;
}

HostStatus SYLLABIX_HOSTCALL valueStringLength(HostValues* self, const HostValue* value, std::uint32_t* length) {
  State& state = *hosted(self).state;
  ValueRecord* record = state.valueRecord(value, "ValueStringLength");
  state.note("HostValues.ValueStringLength(" + (record ? record->label : "?") + ")");
  if (record == nullptr) return statusRefused;
  if (auto failure = failureOf(*record, Conversion::valueStringLength)) return *failure;
  // Comes after a set failure but before the type test, and the number isn't compared with the
  // held text.
  if (record->reportedLength) {
    *length = *record->reportedLength;
    return statusOk;
  }
  // The length leaves out the closing zero: "abc" gives 3, and ValueToString needs capacity 4 to
  // deliver all of it.
  const auto* held = std::get_if<std::string>(&record->value);
  if (held == nullptr) return statusTypeMismatch;
  *length = static_cast<std::uint32_t>(held->size());
  return statusOk;
}

HostStatus SYLLABIX_HOSTCALL valueToString(HostValues* self, const HostValue* value, char* buffer,
                                           std::uint32_t capacity) {
  State& state = *hosted(self).state;
  ValueRecord* record = state.valueRecord(value, "ValueToString");
  state.note("HostValues.ValueToString(" + (record ? record->label : "?") + ", " + std::to_string(capacity) + ")");
  state.runPendingAction(Conversion::valueToString);
  if (record == nullptr) return statusRefused;
  if (auto failure = failureOf(*record, Conversion::valueToString)) return *failure;
  const auto* held = std::get_if<std::string>(&record->value);
  if (held == nullptr) return statusTypeMismatch;
  // Fills the whole buffer by repeating the text, with no zero: "ab" with capacity 5 gives
  // "ababa". An empty text has to take the other way, as the remainder by size 0 is undefined.
  if (record->unterminated && !held->empty()) {
    for (std::uint32_t i = 0; i < capacity; ++i) buffer[i] = (*held)[i % held->size()];
  } else {
    copyCut(*held, buffer, capacity);
  }
  return statusOk;
}

HostStatus SYLLABIX_HOSTCALL integerToValue(HostValues* self, std::int32_t integer, HostValue* value) {
  State& state = *hosted(self).state;
  state.note("HostValues.IntegerToValue(" + std::to_string(integer) + ")");
  // Failures of the two writing operations belong to the conversion, since no value exists yet to
  // attach them to. On failure the output stays as it was.
  if (auto failure = state.writeFailures.find(Conversion::integerToValue); failure != state.writeFailures.end()) {
    return failure->second;
  }
  *value = state.newValue(integer, "result");
  return statusOk;
}

HostStatus SYLLABIX_HOSTCALL stringToValue(HostValues* self, const char* text, HostValue* value) {
  State& state = *hosted(self).state;
  state.note("HostValues.StringToValue(" + std::string(text != nullptr ? text : "(none)") + ")");
  // Runs before the failure is looked up, so the action can still make this very call fail through
  // failWrites.
  state.runPendingAction(Conversion::stringToValue);
  if (auto failure = state.writeFailures.find(Conversion::stringToValue); failure != state.writeFailures.end()) {
    return failure->second;
  }
  if (text == nullptr) {
    state.incidents.push_back("HostValues.StringToValue without a text");
    // A null text is both refused and recorded, so the test fails even if the module handles the
    // refusal.
    return statusRefused;
  }
  *value = state.newValue(std::string(text), "result");
  return statusOk;
}

const HostValuesOps valuesOps = {
    /*  1 */ queryInterface<HostValues>,
    /*  2 */ addRef<HostValues>,
    /*  3 */ release<HostValues>,
    /*  4 */ nullptr,
    /*  5 */ nullptr,
    /*  6 */ nullptr,
    /*  7 */ nullptr,
    /*  8 */ nullptr,
    /*  9 */ valueToInteger,
    /* 10 */ nullptr,
    /* 11 */ nullptr,
    /* 12 */ valueStringLength,
    /* 13 */ valueToString,
    /* 14 */ nullptr,
    /* 15 */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ nullptr,
    /* 18 */ integerToValue,
    /* 19 */ nullptr,
    /* 20 */ nullptr,
    /* 21 */ stringToValue,
};

// --- The call context --------------------------------------------------------

HostStatus SYLLABIX_HOSTCALL fetchContextObject(ContextService* self, ContextObject** object) {
  State& state = *hosted(self).state;
  state.note("contextService.FetchContextObject");
  const FetchAnswer& answer = state.fetchAnswers[static_cast<int>(Fetch::contextObject)];
  // A failing fetch counts no reference and sets the output to null, so there is nothing for the
  // module to give back.
  if (answer.failing) {
    *object = nullptr;
    return answer.status;
  }
  ++state.objects[state.contextObject.object].references;
  *object = &state.contextObject.face;
  return statusOk;
}

const ContextServiceOps contextServiceOps = {
    /* 1 */ queryInterface<ContextService>,
    /* 2 */ addRef<ContextService>,
    /* 3 */ release<ContextService>,
    /* 4 */ nullptr,
    /* 5 */ nullptr,
    /* 6 */ nullptr,
    /* 7 */ fetchContextObject,
};

// The second step of the chain: the module gets here only with the object from fetchContextObject.
// The detail has its own count, so both must be released separately.
HostStatus SYLLABIX_HOSTCALL fetchContextDetail(ContextObject* self, ContextDetail** detail) {
  State& state = *hosted(self).state;
  state.note("contextObject.FetchContextDetail");
  const FetchAnswer& answer = state.fetchAnswers[static_cast<int>(Fetch::contextDetail)];
  if (answer.failing) {
    *detail = nullptr;
    return answer.status;
  }
  ++state.objects[state.contextDetail.object].references;
  *detail = &state.contextDetail.face;
  return statusOk;
}

const ContextObjectOps contextObjectOps = {
    /*  1 */ queryInterface<ContextObject>,
    /*  2 */ addRef<ContextObject>,
    /*  3 */ release<ContextObject>,
    /*  4 */ nullptr,
    /*  5 */ nullptr,
    /*  6 */ nullptr,
    /*  7 */ nullptr,
    /*  8 */ nullptr,
    /*  9 */ nullptr,
    /* 10 */ nullptr,
    /* 11 */ nullptr,
    /* 12 */ nullptr,
    /* 13 */ nullptr,
    /* 14 */ nullptr,
    /* 15 */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ nullptr,
    /* 18 */ nullptr,
    /* 19 */ nullptr,
    /* 20 */ nullptr,
    /* 21 */ nullptr,
    /* 22 */ nullptr,
    /* 23 */ nullptr,
    /* 24 */ nullptr,
    /* 25 */ fetchContextDetail,
};

// Shared by every record with nothing beyond the three common operations: the plain services and
// the context detail.
const HostObjectOps plainObjectOps = {
    /* 1 */ queryInterface<HostObject>,
    /* 2 */ addRef<HostObject>,
    /* 3 */ release<HostObject>,
};

// --- Instances ---------------------------------------------------------------
// The host's own words of the header: hostWord holds the instance's object,
// hostTail the state.

static_assert(sizeof(State*) <= sizeof(InstanceHeader::hostTail));

// An instance is no Hosted record, as the module's data lies in the same memory. The State's
// address is kept as bytes in hostTail, and memcpy reads it without asking for pointer alignment.
State& stateOf(InstanceHeader* instance) {
  State* state = nullptr;
  std::memcpy(&state, instance->hostTail, sizeof state);
  return *state;
}

// Gives whatever answerInstanceQueries stored, for any id. The reference is written even with a
// refusing status, and none is counted for it.
HostStatus SYLLABIX_HOSTCALL instanceQueryInterface(InstanceHeader* self, const HostId* interfaceId,
                                                    void** reference) {
  State& state = stateOf(self);
  state.note(state.nameOf(self->hostWord) + ".QueryInterface(" + describeId(*interfaceId) + ")");
  *reference = state.instanceQueryReference;
  return state.instanceQueryStatus;
}

std::uint32_t SYLLABIX_HOSTCALL instanceAddRef(InstanceHeader* self) {
  State& state = stateOf(self);
  state.note(state.nameOf(self->hostWord) + ".AddRef");
  ++state.objects[self->hostWord].references;
  return state.countFor(self->hostWord);
}

// Uses hostWord and hostTail, so it works only while the instance's memory is alive and the module
// has left both words alone.
std::uint32_t SYLLABIX_HOSTCALL instanceRelease(InstanceHeader* self) {
  State& state = stateOf(self);
  state.note(state.nameOf(self->hostWord) + ".Release");
  --state.objects[self->hostWord].references;
  return state.countFor(self->hostWord);
}

const InstanceOps instanceOps = {
    /* 1 */ instanceQueryInterface,
    /* 2 */ instanceAddRef,
    /* 3 */ instanceRelease,
};

}  // namespace

// --- SimulatedHost -----------------------------------------------------------

SimulatedHost::SimulatedHost() : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.place(state.callback, &callbackOps, "HostCallback");
  state.place(state.allocator, &allocatorOps, "HostAllocator");
  state.place(state.registryCache, &registryCacheOps, "HostRegistryCache");
  // The enumerators must run from 0 to serviceCount - 1 without gaps, as they also index the
  // arrays in State. The order of placing is the order in which problems() lists the objects.
  for (int i = 0; i < serviceCount; ++i) {
    const auto service = static_cast<Service>(i);
    switch (service) {
      case Service::hostAppInfo: state.place(state.appInfo, &appInfoOps, serviceName(service)); break;
      case Service::hostValues: state.place(state.values, &valuesOps, serviceName(service)); break;
      case Service::contextService:
        state.place(state.contextService, &contextServiceOps, serviceName(service));
        break;
      default: state.place(state.plainServices[i], &plainObjectOps, serviceName(service)); break;
    }
  }
  state.place(state.contextObject, &contextObjectOps, "contextObject");
  state.place(state.contextDetail, &plainObjectOps, "contextDetail");
}

// Frees what the module left behind. Leaks have to be read with problems() or liveBlocks() before
// this, as they are gone afterwards.
SimulatedHost::~SimulatedHost() {
  for (const auto& block : state_->blocks) std::free(const_cast<void*>(block.first));
}

HostCallback* SimulatedHost::callback() { return &state_->callback.face; }
HostAllocator* SimulatedHost::allocator() { return &state_->allocator.face; }
HostRegistryCache* SimulatedHost::registryCache() { return &state_->registryCache.face; }

// The callback and the allocator are written into the header without counting a reference, so the
// module has to AddRef if it wants to give one back.
InstanceHeader* SimulatedHost::newInstance(std::size_t size) {
  State& state = *state_;
  auto record = std::make_unique<InstanceRecord>();
  // Rounds up to whole units and takes at least the header's size. With 16-byte units and a header
  // no larger than that, size 100 gives (100 + 15) / 16 = 7 units, or 112 bytes.
  const std::size_t words = (std::max(size, sizeof(InstanceHeader)) + sizeof(std::max_align_t) - 1) /
                            sizeof(std::max_align_t);
  record->memory = std::make_unique<std::max_align_t[]>(words);
  std::memset(record->memory.get(), 0, words * sizeof(std::max_align_t));
  // Records stay in the list after deleteInstance, so a number is not used twice.
  record->object = state.addObject("instance " + std::to_string(state.instances.size() + 1));
  auto* header = reinterpret_cast<InstanceHeader*>(record->memory.get());
  header->ops = &instanceOps;
  header->hostWord = static_cast<std::uint32_t>(record->object);
  header->callback = callback();
  header->allocator = allocator();
  State* owner = &state;
  std::memcpy(header->hostTail, &owner, sizeof owner);
  // Moves only the owning pointers; the memory itself stays put, so header remains valid.
  state.instances.push_back(std::move(record));
  return header;
}

// Drops the memory but keeps the object and its count, so references still held on a deleted
// instance are reported. Must come after the module's destroy, which needs the memory. An unknown
// pointer changes nothing.
void SimulatedHost::deleteInstance(InstanceHeader* instance) {
  auto& instances = state_->instances;
  for (auto& record : instances) {
    if (record && reinterpret_cast<InstanceHeader*>(record->memory.get()) == instance) record->memory.reset();
  }
}

void SimulatedHost::answerInstanceQueries(HostStatus status, void* reference) {
  state_->instanceQueryStatus = status;
  state_->instanceQueryReference = reference;
}

// Holds for each later request until the host goes; there is no call that puts the service back.
void SimulatedHost::leaveOut(Service service, HostStatus status) {
  state_->serviceAnswers[static_cast<int>(service)] = {true, status};
}

void SimulatedHost::failFetch(Fetch fetch, HostStatus status) {
  state_->fetchAnswers[static_cast<int>(fetch)] = {true, status};
}

HostValue SimulatedHost::makeValue(const Value& value, const std::string& label) {
  return state_->newValue(value, label);
}

// Checks the handle as valueRecord does, but an unknown one gives a default Value and no incident,
// so a test can look at a result that was never written.
Value SimulatedHost::valueOf(const HostValue& value) const {
  const auto& records = state_->valueRecords;
  if (value.opaque[1] != valueMark || value.opaque[0] < 1 || value.opaque[0] > records.size()) return {};
  return records[value.opaque[0] - 1].value;
}

// A later call for the same value and conversion replaces the status. A handle the host never made
// is recorded as an incident under the name of this call.
void SimulatedHost::failOn(const HostValue& value, Conversion conversion, HostStatus status) {
  if (ValueRecord* record = state_->valueRecord(&value, "failOn")) record->failures[conversion] = status;
}

void SimulatedHost::reportLength(const HostValue& value, std::uint32_t length) {
  if (ValueRecord* record = state_->valueRecord(&value, "reportLength")) record->reportedLength = length;
}

void SimulatedHost::leaveUnterminated(const HostValue& value) {
  if (ValueRecord* record = state_->valueRecord(&value, "leaveUnterminated")) record->unterminated = true;
}

void SimulatedHost::failWrites(Conversion conversion, HostStatus status) { state_->writeFailures[conversion] = status; }

// Sets the failure along with the number, as valueToInteger looks at the number only when it
// fails.
void SimulatedHost::failAfterWriting(const HostValue& value, std::int32_t written, HostStatus status) {
  if (ValueRecord* record = state_->valueRecord(&value, "failAfterWriting")) {
    record->failures[Conversion::valueToInteger] = status;
    record->writtenBeforeFailing = written;
  }
}

// One action waits per conversion, and a second one replaces it. Only valueToInteger,
// valueToString and stringToValue run waiting actions.
void SimulatedHost::beforeNext(Conversion conversion, std::function<void()> action) {
  state_->pendingActions[conversion] = std::move(action);
}

void SimulatedHost::setInfoString(std::int32_t index, const std::string& text) { state_->infoStrings[index] = text; }

void SimulatedHost::failInfoString(std::int32_t index, HostStatus status) { state_->infoFailures[index] = status; }

const std::vector<RegistryEntry>& SimulatedHost::registryEntries() const { return state_->entries; }

// The number counts from the host's first AddRegistryEntry call, not from the time of this
// setting.
void SimulatedHost::failRegistryEntry(int callNumber, HostStatus status) {
  state_->registryEntryFailures[callNumber] = status;
}

void SimulatedHost::failPut(const std::string& key, HostStatus status) { state_->putFailures[key] = status; }

// Can be switched on and off between calls. Blocks given earlier stay valid and can be freed while
// it is on.
void SimulatedHost::refuseAllocations(bool refuse) { state_->refusing = refuse; }

std::size_t SimulatedHost::liveBlocks() const { return state_->blocks.size(); }

const std::vector<std::string>& SimulatedHost::log() const { return state_->log; }

// Empties the log alone; counts, blocks and incidents stay, so problems() still covers the time
// before.
void SimulatedHost::clearLog() { state_->log.clear(); }

// Changes nothing, so it can be asked at any time; before the module has released everything it
// also lists references that are still in rightful use. Blocks come in the order of their
// addresses, which may differ from run to run.
std::vector<std::string> SimulatedHost::problems() const {
  std::vector<std::string> found;
  for (const ObjectRecord& object : state_->objects) {
    if (object.references > 0) {
      found.push_back(object.name + ": " + std::to_string(object.references) + " reference(s) not given back");
    } else if (object.references < 0) {
      found.push_back(object.name + ": given back " + std::to_string(-object.references) +
                      " time(s) more than taken");
    }
  }
  for (const auto& block : state_->blocks) {
    found.push_back("HostAllocator: a block of " + std::to_string(block.second) + " bytes not freed");
  }
  found.insert(found.end(), state_->incidents.begin(), state_->incidents.end());
  return found;
}

std::int64_t SimulatedHost::referencesHeld(Service service) const {
  return state_->objects[state_->serviceObject(service)].references;
}

// --- SimulatedCall -----------------------------------------------------------

SimulatedCall::SimulatedCall(SimulatedHost& host, std::int32_t methodIndex, const std::vector<Value>& arguments) {
  // Place 0 is filled with an empty value, so the caller's arguments start at 1.
  arguments_.push_back(host.makeValue(std::monostate{}, "arg0"));
  for (const Value& argument : arguments) {
    // The size before the push is the argument's own index, so the first is labelled "arg1" in the
    // log.
    arguments_.push_back(host.makeValue(argument, "arg" + std::to_string(arguments_.size())));
  }
  record.methodIndex = methodIndex;
  // Counts place 0 as well: two arguments give 3.
  record.argumentCount = static_cast<std::int32_t>(arguments_.size());
  // Taken after the last push, since a growing vector moves its elements and would leave the
  // record with a stale pointer.
  record.arguments = arguments_.data();
}

// --- Ids -----------------------------------------------------------------------

HostId serviceId(Service service) {
  switch (service) {
    case Service::serviceAB9D9921: return serviceAB9D9921Id;
    case Service::hostAppInfo: return hostAppInfoId;
    case Service::createdObject: return createdObjectClassId;
    case Service::hostValues: return hostValuesId;
    case Service::serviceF367FFFF: return serviceF367FFFFId;
    case Service::service3F698780: return service3F698780Id;
    case Service::serviceAC96CF98: return serviceAC96CF98Id;
    case Service::serviceF36721D0: return serviceF36721D0Id;
    case Service::serviceD9088161: return serviceD9088161Id;
    case Service::contextService: return contextServiceId;
    case Service::serviceAC96CFC0: return serviceAC96CFC0Id;
  }
  // Reached only for a number outside the enumeration.
  return {};
}

const char* serviceName(Service service) {
  switch (service) {
    case Service::serviceAB9D9921: return "serviceAB9D9921";
    case Service::hostAppInfo: return "HostAppInfo";
    case Service::createdObject: return "createdObject";
    case Service::hostValues: return "HostValues";
    case Service::serviceF367FFFF: return "serviceF367FFFF";
    case Service::service3F698780: return "service3F698780";
    case Service::serviceAC96CF98: return "serviceAC96CF98";
    case Service::serviceF36721D0: return "serviceF36721D0";
    case Service::serviceD9088161: return "serviceD9088161";
    case Service::contextService: return "contextService";
    case Service::serviceAC96CFC0: return "serviceAC96CFC0";
  }
  return "?";
}

std::string describeId(const HostId& id) {
  struct Named {
    HostId id;
    const char* name;
  };
  static const Named known[] = {
      {registrationClassId, "RegistrationClass"},
      {registrationInterfaceId, "RegistrationInterface"},
      {scriptingClassId, "ScriptingClass"},
      {scriptingInterfaceId, "ScriptingInterface"},
      {classFactoryInterfaceId, "classFactory"},
      {createdObjectClassId, "createdObjectClass"},
      {createdObjectInterfaceId, "createdObjectInterface"},
      {loadControlEntryId, "loadControlEntry"},
  };
  // Fixed names come first, then the services, then the plain digits. Tests that compare log lines
  // depend on these names.
  for (const Named& entry : known) {
    if (entry.id == id) return entry.name;
  }
  for (int i = 0; i < serviceCount; ++i) {
    const auto service = static_cast<Service>(i);
    if (service != Service::createdObject && serviceId(service) == id) return serviceName(service);
  }
  const std::uint8_t* b = id.bytes;
  // 32 digits, 4 hyphens and 2 braces make 38 characters, and the zero makes 39.
  char text[39];
  // The first three groups are stored with the lowest byte first and are turned round for display:
  // bytes 01 02 03 04 show as 04030201. The last eight bytes are shown as they lie.
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace syllabix::simulated
