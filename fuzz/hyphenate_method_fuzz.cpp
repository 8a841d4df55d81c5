// Fuzz target: Call through the simulated host, on a scripting instance
// made by the frame (createScriptingInstance, makeScriptingInterface), with
// arbitrary argument counts, values, types, failing conversions, missing
// services, failing fetches and result writes.
//
// Input, front to back; a byte past the end reads as 0:
//   host      bits 0-3: the service left out (1 to 11, in creation order;
//             others: none); bit 4: diagnostics off; bit 5: FetchContextObject
//             fails; bit 6: FetchContextDetail fails; bit 7: the allocator
//             gives no block (no interface object, no call)
//   writes    bit 0: IntegerToValue fails; bit 1: StringToValue fails
//   method    (mod 8) 0-4: hyphenate; 5: new; 6: index 2; 7: four bytes
//   count     below 240: count % 12 - 2 (-2 to 9); else INT32_MIN, -1, 100
//             or INT32_MAX; for a count of 0 or less, bit 7 set: no
//             argument array at all
//   then arguments 1, 2, ... (count - 1 of them; 6 for a count above 9):
//     kind    bits 0-1: 0 a string (a length byte, 250 and up: two more
//             bytes; then its bytes), 1 an integer (four bytes), 2 none
//             (no conversion works), 3 special: for argument 1 the string
//             repeated to 100,000 characters, for argument 3 a path by a
//             byte (empty, no such file, a directory, 2,000 characters,
//             the pattern file, /dev/zero), for the others an extreme integer;
//             a string as argument 3 is the path <directory>/missing-<bytes>,
//             which names no file.
//             bit 2: a treatment byte follows: bit 0 ValueStringLength,
//             bit 1 ValueToString, bit 2 ValueToInteger fails (each with a
//             status), bit 3 a false length is reported (a byte picks it),
//             bit 4 the host leaves the string unterminated
//   status    where a failure needs one, a byte: 0x80040010, 0x80040020,
//             statusOk without writing anything, or four bytes
//
// The check is exact. A model of Call and Hyphenate (the host's conversions
// as the simulated host makes them, the order of reading, the precedence of
// the outcomes) gives the result value, the status, the messages in order
// and the minimums; where the call hyphenates, hyphenateText run directly
// on the text and settings the model derived gives the output. Arguments
// not given, and arguments after 5, are never read. After every input the
// host has every reference and block back, no interface object is alive,
// the module heap holds what it held, no pattern file is open and the
// instance holds no call context.
//
// For one input in four that reached the module heap, a second run refuses
// one heap request: the answer is then the model's, result 10 with
// statusOutOfMemory and "Error: out of memory", or a text where the model
// has one; everything comes back all the same.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/messages.h"
#include "engine/module_heap.h"
#include "frame/class_catalogue.h"
#include "frame/frame_state.h"
#include "frame/host/scripting_instance.h"
#include "frame/instances.h"
#include "frame/interface_objects.h"
#include "fuzz/fuzz_check.h"
#include "scripting/hyphenate_method.h"
#include "scripting/module_state.h"
#include "scripting/result_codes.h"
#include "scripting/text_hyphenation.h"
#include "tests/host/simulated_host.h"

namespace syllabix::fuzzing {
namespace {

using simulated::Conversion;
using simulated::Fetch;
using simulated::Service;
using simulated::SimulatedCall;
using simulated::SimulatedHost;
using simulated::Value;

const std::string emptyText = messageTextIsEmpty;
const std::string cannotOpen = messageCantOpenPatternFile;
const std::string unknownError = messageUnknownError;
const std::string outOfMemory = messageOutOfMemory;

constexpr std::int32_t minimumsAtStart = 2;
constexpr std::size_t longTextLength = 100000;
constexpr std::uint32_t noLength = std::numeric_limits<std::uint32_t>::max();

// The files the paths name, made once per process and removed at its end.
struct PatternPlaces {
  std::string directory;
  std::string patternFile;  // n1d and a few lines the engine leaves out
  std::string missingFile;
  std::string overLongPath;  // 2,000 characters, in the directory
};

// Never destroyed, so that the removal at exit still finds the directory.
const PatternPlaces& patternPlaces() {
  static const PatternPlaces* places = [] {
    namespace fs = std::filesystem;
    const fs::path directory = fs::temp_directory_path() / ("syllabix-call-fuzz-" + std::to_string(getpid()));
    fs::create_directories(directory);
    auto* made = new PatternPlaces;
    made->directory = directory.string();
    made->patternFile = (directory / "n1d.pat").string();
    made->missingFile = (directory / "missing.pat").string();
    made->overLongPath = made->directory + "/" + std::string(2000 - made->directory.size() - 1, 'l');
    std::ofstream(made->patternFile, std::ios::binary) << "n1d\n1de.\nN1D\nx9\xE9\n\n";
    std::atexit([] { std::filesystem::remove_all(patternPlaces().directory); });
    return made;
  }();
  return *places;
}

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t int32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{byte()} << (8 * i);
    return static_cast<std::int32_t>(value);
  }
  std::string bytes(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string taken(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return taken;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

HostStatus readStatus(InputReader& in) {
  switch (in.byte() % 4) {
    case 0: return 0x80040010;
    case 1: return 0x80040020;
    case 2: return statusOk;
    default: return static_cast<HostStatus>(in.int32());
  }
}

struct Treatment {
  std::optional<HostStatus> lengthFailure;
  std::optional<HostStatus> stringFailure;
  std::optional<HostStatus> integerFailure;
  std::optional<std::uint32_t> reportedLength;
  bool unterminated = false;
};

struct Argument {
  Value value;
  Treatment treatment;
};

struct CallCase {
  std::optional<Service> leftOut;
  int diagnostics = 1;
  std::optional<HostStatus> objectFetchFailure;
  std::optional<HostStatus> detailFetchFailure;
  bool allocatorRefuses = false;
  std::optional<HostStatus> integerWriteFailure;
  std::optional<HostStatus> stringWriteFailure;
  std::int32_t method = methodHyphenate;
  std::int32_t count = 0;
  bool argumentArray = true;
  std::vector<Argument> arguments;  // 1, 2, ...
};

std::string readString(InputReader& in) {
  std::size_t length = in.byte();
  if (length >= 250) length = in.byte() | (std::size_t{in.byte()} << 8);
  return in.bytes(length);
}

Argument readArgument(InputReader& in, int n) {
  const std::uint8_t kind = in.byte();
  Argument argument;
  switch (kind % 4) {
    case 0: {
      std::string text = readString(in);
      argument.value = n == 3 ? patternPlaces().directory + "/missing-" + text : text;
      break;
    }
    case 1: argument.value = in.int32(); break;
    case 2: break;
    default:
      if (n == 1) {
        std::string piece = readString(in);
        if (piece.empty()) piece = "Silbentrennung ";
        std::string text;
        while (text.size() < longTextLength) text += piece;
        text.resize(longTextLength);
        argument.value = text;
      } else if (n == 3) {
        const PatternPlaces& places = patternPlaces();
        const std::string paths[] = {"", places.missingFile, places.directory, places.overLongPath,
                                     places.patternFile, "/dev/zero"};
        argument.value = paths[in.byte() % 6];
      } else {
        constexpr std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max(),
                                             0,
                                             -1,
                                             1,
                                             100000,
                                             std::numeric_limits<std::int32_t>::min() + 1,
                                             2};
        argument.value = extremes[in.byte() % 8];
      }
      break;
  }
  if ((kind & 0x04) != 0) {
    Treatment& t = argument.treatment;
    const std::uint8_t treatments = in.byte();
    if (treatments & 0x01) t.lengthFailure = readStatus(in);
    if (treatments & 0x02) t.stringFailure = readStatus(in);
    if (treatments & 0x04) t.integerFailure = readStatus(in);
    if (treatments & 0x08) {
      const auto* held = std::get_if<std::string>(&argument.value);
      const std::uint32_t size = held != nullptr ? static_cast<std::uint32_t>(held->size()) : 0;
      const std::uint8_t pick = in.byte();
      const std::uint32_t lengths[] = {0, 1, size - 1, size + 1, 511, 512, noLength, in.byte()};
      t.reportedLength = lengths[pick % 8];
    }
    t.unterminated = (treatments & 0x10) != 0;
  }
  return argument;
}

CallCase readCase(InputReader& in) {
  CallCase c;
  const std::uint8_t host = in.byte();
  if ((host & 0x0F) >= 1 && (host & 0x0F) <= simulated::serviceCount) {
    c.leftOut = static_cast<Service>((host & 0x0F) - 1);
  }
  c.diagnostics = (host & 0x10) != 0 ? 0 : 1;
  if (host & 0x20) c.objectFetchFailure = readStatus(in);
  if (host & 0x40) c.detailFetchFailure = readStatus(in);
  c.allocatorRefuses = (host & 0x80) != 0;
  const std::uint8_t writes = in.byte();
  if (writes & 0x01) c.integerWriteFailure = readStatus(in);
  if (writes & 0x02) c.stringWriteFailure = readStatus(in);

  const std::uint8_t method = in.byte() % 8;
  c.method = method < 5 ? methodHyphenate : method == 5 ? methodNew : method == 6 ? 2 : in.int32();

  const std::uint8_t count = in.byte();
  if (count < 240) {
    c.count = count % 12 - 2;
  } else {
    constexpr std::int32_t large[] = {std::numeric_limits<std::int32_t>::min(), -1, 100,
                                      std::numeric_limits<std::int32_t>::max()};
    c.count = large[count % 4];
  }
  c.argumentArray = c.count > 0 || (count & 0x80) == 0;
  const int given = c.count <= 0 ? 0 : c.count <= 9 ? c.count - 1 : 6;
  for (int n = 1; n <= given; ++n) c.arguments.push_back(readArgument(in, n));
  return c;
}

// --- The model ------------------------------------------------------------------
// The simulated host's conversions: a failure answers its status and writes
// nothing; a reported length wins over the value; a type it cannot convert
// answers statusTypeMismatch.

HostStatus modelLength(const Argument& a, std::uint32_t& length) {
  if (a.treatment.lengthFailure) return *a.treatment.lengthFailure;
  if (a.treatment.reportedLength) {
    length = *a.treatment.reportedLength;
    return statusOk;
  }
  const auto* held = std::get_if<std::string>(&a.value);
  if (held == nullptr) return simulated::statusTypeMismatch;
  length = static_cast<std::uint32_t>(held->size());
  return statusOk;
}

// The zero-terminated text the module's buffer of this capacity holds.
HostStatus modelString(const Argument& a, std::uint32_t capacity, std::string& text) {
  text.clear();
  if (a.treatment.stringFailure) return *a.treatment.stringFailure;
  const auto* held = std::get_if<std::string>(&a.value);
  if (held == nullptr) return simulated::statusTypeMismatch;
  std::string filled;
  if (a.treatment.unterminated && !held->empty()) {
    for (std::uint32_t i = 0; i + 1 < capacity; ++i) filled += (*held)[i % held->size()];
  } else {
    filled = held->substr(0, std::min<std::size_t>(held->size(), capacity - 1));
  }
  text = filled.substr(0, filled.find('\0'));
  return statusOk;
}

HostStatus modelInteger(const Argument& a, std::int32_t& integer) {
  if (a.treatment.integerFailure) return *a.treatment.integerFailure;
  const auto* held = std::get_if<std::int32_t>(&a.value);
  if (held == nullptr) return simulated::statusTypeMismatch;
  integer = *held;
  return statusOk;
}

struct Outcome {
  Value result;  // nothing: not written
  HostStatus status = statusOk;
  std::vector<std::string> messages;
  std::int32_t leftMin = minimumsAtStart;
  std::int32_t rightMin = minimumsAtStart;
  bool reachedText = false;  // the call asked the module heap for the text's room
};

// hyphenateText on the text the module will hold: 0 and the output, or 2.
struct DirectAnswer {
  std::int32_t code;
  std::string output;
};

DirectAnswer hyphenateDirectly(const std::string& text, char hyphen, const std::string& path,
                               std::int32_t leftMin, std::int32_t rightMin) {
  MessageLog messages;
  hyphenationSettings.hyphenChar = hyphen;
  path.copy(hyphenationSettings.patternFilePath, patternFilePathCapacity - 1);
  hyphenationSettings.patternFilePath[path.size()] = '\0';
  hyphenationSettings.leftMin = leftMin;
  hyphenationSettings.rightMin = rightMin;
  const TextHyphenation answer = hyphenateText(text.c_str());
  DirectAnswer direct{answer.resultCode, answer.text != nullptr ? std::string(answer.text, answer.length) : ""};
  releaseBlock(answer.text);
  hyphenationSettings.leftMin = minimumsAtStart;
  hyphenationSettings.rightMin = minimumsAtStart;
  require(direct.code == 0 || direct.code == resultPatternFileUnreadable, "direct hyphenation: no text, no 2");
  require(messages.size() == (direct.code == 0 || showDiagnostics == 0 ? 0u : 1u),
          "direct hyphenation: unexpected messages");
  const PatternPlaces& places = patternPlaces();
  if (path == places.patternFile) require(direct.code == 0, "the pattern file does not open");
  if (path == places.directory || path == places.missingFile || path == "/dev/zero") {
    require(direct.code == resultPatternFileUnreadable, "a directory, a device or a missing file opened");
  }
  return direct;
}

void modelHyphenate(const CallCase& c, Outcome& o) {
  auto given = [&](int n) { return c.count > n && c.argumentArray; };
  auto argument = [&](int n) -> const Argument& { return c.arguments[static_cast<std::size_t>(n - 1)]; };
  auto say = [&](const std::string& message) {
    if (c.diagnostics != 0) o.messages.push_back(message);
  };
  auto writeCode = [&](std::int32_t code) {
    if (!c.integerWriteFailure) o.result = code;
  };

  std::uint32_t length = 0;
  HostStatus callStatus = given(1) ? modelLength(argument(1), length) : statusOk;
  if (callStatus != statusOk) {  // a failed length query ends the call as a failed conversion
    say(unknownError);
    writeCode(resultConversionFailed);
    o.status = callStatus;
    return;
  }
  if (length == 0) {
    say(emptyText);
    writeCode(resultEmptyText);
    return;
  }
  o.reachedText = true;
  if (length == noLength) {
    o.messages.push_back(outOfMemory);
    writeCode(resultConversionFailed);
    o.status = statusOutOfMemory;
    return;
  }
  std::string text;
  callStatus |= modelString(argument(1), length + 1, text);
  char hyphen = '+';
  if (given(2)) {
    std::string received;
    callStatus |= modelString(argument(2), 2, received);
    if (!received.empty()) hyphen = received[0];
  }
  std::string path;
  bool pathTooLong = false;
  if (given(3)) {
    std::uint32_t pathLength = 0;
    callStatus |= modelLength(argument(3), pathLength);
    if (pathLength > 0) {
      pathTooLong = pathLength >= patternFilePathCapacity;
      callStatus |= modelString(argument(3), pathTooLong ? patternFilePathCapacity : pathLength + 1, path);
      if (pathTooLong) path.clear();
    }
  }
  if (given(4)) callStatus |= modelInteger(argument(4), o.leftMin);
  if (given(5)) callStatus |= modelInteger(argument(5), o.rightMin);

  DirectAnswer direct{resultEmptyText, {}};
  if (text.empty()) {
    say(emptyText);
  } else if (pathTooLong) {
    direct.code = resultPatternFileUnreadable;
  } else {
    direct = hyphenateDirectly(text, hyphen, path, o.leftMin, o.rightMin);
  }
  if (direct.code == resultPatternFileUnreadable) {
    say(cannotOpen);
    writeCode(resultPatternFileUnreadable);
    return;
  }
  if (callStatus != statusOk) {
    say(unknownError);
    writeCode(resultConversionFailed);
    o.status = callStatus;
    return;
  }
  if (direct.code == resultEmptyText) {
    writeCode(resultEmptyText);
    return;
  }
  if (c.stringWriteFailure) {
    o.status = *c.stringWriteFailure;
    return;
  }
  o.result = direct.output;
}

bool takesService(const CallCase& c, Service service) { return !c.leftOut || *c.leftOut != service; }

Outcome expectedOutcome(const CallCase& c) {
  Outcome o;
  if (c.allocatorRefuses) return o;  // no interface object, so no call
  // Creation stops at a missing ninth service, before contextService.
  if (!takesService(c, Service::contextService) || !takesService(c, Service::ninthService)) {
    o.status = statusRefused;
    return o;
  }
  if (c.objectFetchFailure) {
    o.status = *c.objectFetchFailure != statusOk ? *c.objectFetchFailure : statusRefused;
    return o;
  }
  if (c.detailFetchFailure && *c.detailFetchFailure != statusOk) {
    o.status = *c.detailFetchFailure;
    return o;
  }
  if (c.method != methodHyphenate) return o;
  if (!takesService(c, Service::hostValues)) {
    o.status = statusRefused;
    return o;
  }
  modelHyphenate(c, o);
  return o;
}

// --- The call, through the frame ----------------------------------------------------

std::string describe(const Value& value) {
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return "integer " + std::to_string(*integer);
  if (const auto* text = std::get_if<std::string>(&value)) return "text \"" + shown(text->substr(0, 80)) + "\"";
  return "nothing";
}

std::string describe(const std::vector<std::string>& messages) {
  std::string listed;
  for (const std::string& message : messages) listed += "[" + message + "]";
  return listed;
}

// Every argument the module reads is one it was given, and none after 5.
void requireReadsGiven(const CallCase& c, const std::vector<std::string>& log) {
  const std::string conversion = "HostValues.Value";  // ValueToInteger(argN), ValueStringLength(argN), ...
  for (const std::string& entry : log) {
    if (entry.compare(0, conversion.size(), conversion) != 0) continue;
    const std::size_t at = entry.find("(arg");
    if (at == std::string::npos) fuzzFailure("a conversion of a value that is no argument", entry);
    const int n = std::atoi(entry.c_str() + at + 4);
    if (n < 1 || n > 5 || n >= c.count || !c.argumentArray) fuzzFailure("an argument read that is not given", entry);
  }
}

Outcome callThroughFrame(const CallCase& c) {
  SimulatedHost host;
  if (c.leftOut) host.leaveOut(*c.leftOut);
  if (c.objectFetchFailure) host.failFetch(Fetch::contextObject, *c.objectFetchFailure);
  if (c.detailFetchFailure) host.failFetch(Fetch::contextDetail, *c.detailFetchFailure);
  if (c.integerWriteFailure) host.failWrites(Conversion::integerToValue, *c.integerWriteFailure);
  if (c.stringWriteFailure) host.failWrites(Conversion::stringToValue, *c.stringWriteFailure);
  const std::int32_t liveBefore = liveObjectCount;
  const DescriptorBalance descriptors;

  InstanceHeader* instance = host.newInstance(scriptingInstanceSize);
  const bool allRequired = !c.leftOut || *c.leftOut == Service::eighthService;
  require(createScriptingInstance(instance) == (allRequired ? statusOk : statusRefused),
          "createScriptingInstance: wrong status for the services offered");
  host.refuseAllocations(c.allocatorRefuses);
  InterfaceObject* object = nullptr;
  const HostStatus made = makeScriptingInterface(instance, &object);
  host.refuseAllocations(false);

  Outcome seen;
  if (c.allocatorRefuses) {
    require(made == statusOutOfMemory && object == nullptr, "no block, yet an interface object");
    require(liveObjectCount == liveBefore, "liveObjectCount moved without an object");
  } else {
    require(made == statusOk && object != nullptr, "no interface object");
    std::vector<Value> values;
    for (const Argument& argument : c.arguments) values.push_back(argument.value);
    SimulatedCall call(host, c.method, values);
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
      const Treatment& t = c.arguments[i].treatment;
      HostValue& value = call.argument(static_cast<int>(i + 1));
      if (t.lengthFailure) host.failOn(value, Conversion::valueStringLength, *t.lengthFailure);
      if (t.stringFailure) host.failOn(value, Conversion::valueToString, *t.stringFailure);
      if (t.integerFailure) host.failOn(value, Conversion::valueToInteger, *t.integerFailure);
      if (t.reportedLength) host.reportLength(value, *t.reportedLength);
      if (t.unterminated) host.leaveUnterminated(value);
    }
    call.record.argumentCount = c.count;
    if (!c.argumentArray) call.record.arguments = nullptr;
    host.clearLog();

    MessageLog messages;
    hyphenationSettings.leftMin = minimumsAtStart;
    hyphenationSettings.rightMin = minimumsAtStart;
    seen.status = object->ops.scripting->call(object, &call.record);
    seen.result = host.valueOf(call.record.result);
    seen.messages = messages.messages();
    seen.leftMin = hyphenationSettings.leftMin;
    seen.rightMin = hyphenationSettings.rightMin;
    hyphenationSettings.leftMin = minimumsAtStart;
    hyphenationSettings.rightMin = minimumsAtStart;

    const ScriptingInstance& fields = scriptingFieldsOf(instance);
    require(fields.contextObject == nullptr && fields.contextDetail == nullptr, "call context held after Call");
    require(descriptors.balanced(), "pattern file left open");
    requireReadsGiven(c, host.log());
    require(object->ops.scripting->release(object) == 0, "the interface object outlives its one reference");
  }
  destroyScriptingInstance(instance);
  host.deleteInstance(instance);
  require(liveObjectCount == liveBefore, "an interface object still alive");
  const std::vector<std::string> problems = host.problems();
  if (!problems.empty()) fuzzFailure("the host did not get everything back", describe(problems));
  return seen;
}

void requireSame(const Outcome& seen, const Outcome& expected) {
  if (seen.result != expected.result) {
    fuzzFailure("result value", describe(seen.result) + ", expected " + describe(expected.result));
  }
  if (seen.status != expected.status) {
    fuzzFailure("status", std::to_string(seen.status) + ", expected " + std::to_string(expected.status));
  }
  if (seen.messages != expected.messages) {
    fuzzFailure("messages", describe(seen.messages) + ", expected " + describe(expected.messages));
  }
  require(seen.leftMin == expected.leftMin && seen.rightMin == expected.rightMin, "minimums after the call");
}

// With one heap request refused: the model's answer, or result 10 with
// statusOutOfMemory, or a text where the model has one.
void requireAnsweredWithoutStorage(const CallCase& c, const Outcome& seen, const Outcome& expected) {
  if (seen.result == expected.result && seen.status == expected.status) return;
  const bool saidOutOfMemory = std::find(seen.messages.begin(), seen.messages.end(), outOfMemory) != seen.messages.end();
  const Value ten = c.integerWriteFailure ? Value() : Value(resultConversionFailed);
  if (seen.result == ten && seen.status == statusOutOfMemory && saidOutOfMemory) return;
  if (std::holds_alternative<std::string>(seen.result) && std::holds_alternative<std::string>(expected.result) &&
      seen.status == expected.status) {
    return;
  }
  fuzzFailure("answer with storage running out",
              describe(seen.result) + ", status " + std::to_string(seen.status) + ", " + describe(seen.messages));
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  InputReader in(data, size);
  const CallCase c = readCase(in);
  failHeapRequest(0);
  showDiagnostics = c.diagnostics;
  const HeapBalance whole;

  const Outcome expected = expectedOutcome(c);
  const HeapBalance call;
  requireSame(callThroughFrame(c), expected);
  const std::uint64_t requests = call.requests();

  const std::uint64_t hash = inputHash(data, size);
  if (requests > 0 && hash % 4 == 0) {
    refuseOneRequest(hash / 4, requests);
    const Outcome seen = callThroughFrame(c);
    failHeapRequest(0);
    requireAnsweredWithoutStorage(c, seen, expected);
  }
  whole.requireBalanced();
  showDiagnostics = 1;
  return 0;
}
