// A simulated Director host: every service the module calls, as plain C++
// on the host description of frame/, with no test framework inside, so that
// both the unit tests and the Windows end-to-end host can drive the module
// with it.
//
// What it offers a test:
// - every object counts the references handed out for it (QueryInterface,
//   CreateInstance, the fetches, AddRef) against those given back, and the
//   allocator tracks every block; problems() lists what is left over, given
//   back twice or never taken;
// - a log of every call the module makes into the host, in order;
// - values holding strings and integers, whose conversions can be made to
//   fail with a chosen status;
// - services that can be left out one by one, an application name and info
//   strings that can be set or made to fail, a registration cache that keeps
//   its entries in order, an allocator that can be told to refuse.
//
// Its limits: one thread; values, entries and objects live as long as the
// host; a conversion that fails writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "frame/host/host_ids.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"

namespace syllabix::simulated {

// The services a scripting instance takes at creation, in that order; the
// created object comes from CreateInstance, the others from QueryInterface.
enum class Service {
  serviceAB9D9921,
  hostAppInfo,
  createdObject,
  hostValues,
  serviceF367FFFF,
  service3F698780,
  serviceAC96CF98,
  serviceF36721D0,
  serviceD9088161,
  contextService,
  serviceAC96CFC0,
};
inline constexpr int serviceCount = 11;

// The id a service is asked for by (for the created object, its class id).
HostId serviceId(Service service);
// The name the log and problems() give it: "HostValues", "serviceD9088161".
const char* serviceName(Service service);

// A value as the host holds it: nothing, an integer or a string.
using Value = std::variant<std::monostate, std::int32_t, std::string>;

enum class Conversion { valueToInteger, valueStringLength, valueToString, integerToValue, stringToValue };

// The status of a conversion between an integer and a string value.
inline constexpr HostStatus statusTypeMismatch = 0x80040101;

// The two objects that Call fetches.
enum class Fetch { contextObject, contextDetail };

// One Put into a registry entry. The text of a type 9 Put is copied at once.
struct DictionaryPut {
  std::int32_t type;
  std::string key;
  std::int32_t zero;           // the third argument
  std::int32_t integer;        // type 3
  std::string text;            // type 9
  bool fromHostAllocator;      // the data was a live block of the host's allocator
};

struct RegistryEntry {
  RegistrationHandle handle;
  HostId classId;
  HostId interfaceId;
  std::vector<DictionaryPut> puts;
};

class SimulatedHost {
 public:
  SimulatedHost();
  ~SimulatedHost();
  SimulatedHost(const SimulatedHost&) = delete;
  SimulatedHost& operator=(const SimulatedHost&) = delete;

  // --- Objects the host hands over directly ---
  HostCallback* callback();
  HostAllocator* allocator();
  HostRegistryCache* registryCache();

  // Instance memory of this size, zeroed, with the InstanceHeader set: its
  // own operation table, the callback and the allocator. Named "instance 1",
  // "instance 2", ... in the log. The instance answers QueryInterface with
  // answerInstanceQueries' status and reference (statusRefused and none at
  // first).
  InstanceHeader* newInstance(std::size_t size);
  void deleteInstance(InstanceHeader* instance);
  void answerInstanceQueries(HostStatus status, void* reference);

  // --- Services ---
  // The service is missing: asked for, it is answered with this status and
  // none (statusOk gives success without a reference).
  void leaveOut(Service service, HostStatus status = statusRefused);
  // The next fetches answer this status and none.
  void failFetch(Fetch fetch, HostStatus status);

  // --- Values ---
  // A value the module may convert; the label names it in the log.
  HostValue makeValue(const Value& value, const std::string& label);
  Value valueOf(const HostValue& value) const;  // nothing for a value the host never made
  // Reading this value with the conversion answers the status.
  void failOn(const HostValue& value, Conversion conversion, HostStatus status);
  // ValueStringLength answers this length for the value, whatever it holds.
  void reportLength(const HostValue& value, std::uint32_t length);
  // ValueToString fills the whole capacity with the value's characters, over
  // and over, and writes no zero: a host that trusts the capacity alone.
  void leaveUnterminated(const HostValue& value);
  // IntegerToValue or StringToValue answers this status and writes nothing.
  void failWrites(Conversion conversion, HostStatus status);
  // ValueToInteger of this value writes the integer and then answers the
  // status: a host that reports a failure after writing.
  void failAfterWriting(const HostValue& value, std::int32_t written, HostStatus status);
  // The next time the module asks for this conversion, the host first runs
  // the action, as a script that gets in during the host's work would.
  void beforeNext(Conversion conversion, std::function<void()> action);

  // --- Application information ---
  void setInfoString(std::int32_t index, const std::string& text);  // 5: "Director", 6: "11.5" at first
  void setApplicationName(const std::string& name) { setInfoString(infoIndexApplicationName, name); }
  void failInfoString(std::int32_t index, HostStatus status);

  // --- Registration cache ---
  const std::vector<RegistryEntry>& registryEntries() const;
  // The AddRegistryEntry call with this number (from 1, counted from the
  // host's start) answers the status and no entry.
  void failRegistryEntry(int callNumber, HostStatus status);
  void failPut(const std::string& key, HostStatus status);

  // --- Allocator ---
  void refuseAllocations(bool refuse);
  std::size_t liveBlocks() const;

  // --- What the module did ---
  const std::vector<std::string>& log() const;
  void clearLog();
  // Every reference not given back or given back twice, every block not
  // freed, every Free of a block the allocator never gave, every value used
  // that the host never made. Empty when the module cleaned up.
  std::vector<std::string> problems() const;
  // References handed out for the service and not yet given back.
  std::int64_t referencesHeld(Service service) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// A call record with argument 0 (the object) and the given arguments 1, 2,
// ...; labelled "arg0", "arg1", ... in the log. The result value starts
// unwritten (valueOf gives nothing). Not copied: the record points into it.
class SimulatedCall {
 public:
  SimulatedCall(SimulatedHost& host, std::int32_t methodIndex, const std::vector<Value>& arguments);
  SimulatedCall(const SimulatedCall&) = delete;
  SimulatedCall& operator=(const SimulatedCall&) = delete;

  HostCallRecord record{};
  HostValue& argument(int n) { return arguments_[static_cast<std::size_t>(n)]; }

 private:
  std::vector<HostValue> arguments_;
};

// {8BDD401E-C008-4E48-99D9-55D42354141D}, or the name the host knows it by.
std::string describeId(const HostId& id);

}  // namespace syllabix::simulated
