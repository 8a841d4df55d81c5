// Call and Hyphenate. The arguments of a hyphenate record:
//   0 me   1 text   2 hyphen character   3 pattern file path   4 leftMin   5 rightMin
// Every conversion's status is ORed into the call status, in the order of
// the conversions; a failed conversion does not stop the call. The text
// lives in the module heap for one call, as does the output.
#include "scripting/hyphenate_method.h"

#include <cstdint>
#include <limits>

#include "engine/messages.h"
#include "engine/module_heap.h"
#include "frame/host/scripting_instance.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"
#include "scripting/result_codes.h"
#include "scripting/text_hyphenation.h"

namespace syllabix {
namespace {

// Reads the record's arguments through HostValues and keeps the call status.
// Every text it receives is zero-terminated within its capacity, whatever
// the host wrote.
class ArgumentReader {
 public:
  ArgumentReader(HostValues* values, const HostCallRecord& record) : values_(values), record_(record) {}

  // Argument n is given when the count, argument 0 included, is above n.
  bool given(int n) const { return record_.argumentCount > n && record_.arguments != nullptr; }

  std::uint32_t stringLength(int n) {
    std::uint32_t length = 0;
    callStatus |= values_->ops->valueStringLength(values_, &record_.arguments[n], &length);
    return length;
  }

  void toString(int n, char* buffer, std::uint32_t capacity) {
    buffer[0] = '\0';
    callStatus |= values_->ops->valueToString(values_, &record_.arguments[n], buffer, capacity);
    buffer[capacity - 1] = '\0';
  }

  // The integer into place only when the conversion succeeds, whatever the
  // host wrote before it said it failed; a success that writes nothing
  // leaves the value as it was.
  bool toInteger(int n, std::int32_t& integer) {
    std::int32_t converted = integer;
    const HostStatus status = values_->ops->valueToInteger(values_, &record_.arguments[n], &converted);
    callStatus |= status;
    if (status != statusOk) return false;
    integer = converted;
    return true;
  }

  HostStatus callStatus = statusOk;

 private:
  HostValues* values_;
  const HostCallRecord& record_;
};

// The result value as an integer; IntegerToValue's status is not looked at.
void writeResultCode(HostValues* values, HostCallRecord& record, std::int32_t code) {
  values->ops->integerToValue(values, code, &record.result);
}

// Room for a text of this length and its zero. A length whose capacity does
// not fit 32 bits gets no room, like one whose storage cannot be had.
char* textRoom(std::uint32_t length) {
  if (length == std::numeric_limits<std::uint32_t>::max()) {
    reportMessage(messageOutOfMemory);
    return nullptr;
  }
  return static_cast<char*>(checkedAlloc(std::size_t{length} + 1));
}

// A path longer than patternFilePath holds names no file that this call can
// open; it is answered as hyphenateText answers such a file.
TextHyphenation unreadablePatternFile(const char* text) {
  if (text[0] == '\0') return hyphenateText(text);
  if (showDiagnostics) reportMessage(messageCantOpenPatternFile);
  return {resultPatternFileUnreadable, nullptr, 0};
}

HostStatus hyphenateRecord(HostValues* values, HostCallRecord& record) {
  hyphenationSettings.hyphenChar = '+';
  hyphenationSettings.patternFilePath[0] = '\0';
  ArgumentReader arguments(values, record);

  // The text. A record without it has an empty text. A failed length query
  // is a failed conversion; in both cases nothing more is read.
  const std::uint32_t length = arguments.given(1) ? arguments.stringLength(1) : 0;
  if (arguments.callStatus != statusOk) {
    if (showDiagnostics) reportMessage(messageUnknownError);
    writeResultCode(values, record, resultConversionFailed);
    return arguments.callStatus;
  }
  if (length == 0) {
    hyphenateText("");
    writeResultCode(values, record, resultEmptyText);
    return statusOk;
  }
  const HeldBlock<char> text(textRoom(length));
  if (text.get() == nullptr) {
    writeResultCode(values, record, resultConversionFailed);
    return statusOutOfMemory;
  }
  arguments.toString(1, text.get(), length + 1);

  if (arguments.given(2)) {
    char hyphen[2];
    arguments.toString(2, hyphen, sizeof hyphen);
    if (hyphen[0] != '\0') hyphenationSettings.hyphenChar = hyphen[0];
  }

  // The path is converted even when it is too long, into the room there is,
  // and then not used.
  bool pathTooLong = false;
  if (arguments.given(3)) {
    const std::uint32_t pathLength = arguments.stringLength(3);
    if (pathLength > 0) {
      pathTooLong = pathLength >= patternFilePathCapacity;
      arguments.toString(3, hyphenationSettings.patternFilePath,
                         pathTooLong ? std::uint32_t{patternFilePathCapacity} : pathLength + 1);
      if (pathTooLong) hyphenationSettings.patternFilePath[0] = '\0';
    }
  }

  // Into the module-wide minimums, which keep them for later calls; a failed
  // conversion leaves the minimum as it was.
  if (arguments.given(4)) arguments.toInteger(4, hyphenationSettings.leftMin);
  if (arguments.given(5)) arguments.toInteger(5, hyphenationSettings.rightMin);

  const TextHyphenation outcome = pathTooLong ? unreadablePatternFile(text.get()) : hyphenateText(text.get());
  const HeldBlock<char> output(outcome.text);

  // The outcomes, in the order they are decided.
  if (outcome.resultCode == resultPatternFileUnreadable) {
    writeResultCode(values, record, resultPatternFileUnreadable);
    return statusOk;
  }
  if (outcome.resultCode == textOutOfMemory) {
    writeResultCode(values, record, resultConversionFailed);
    return statusOutOfMemory;
  }
  if (arguments.callStatus != statusOk) {
    if (showDiagnostics) reportMessage(messageUnknownError);
    writeResultCode(values, record, resultConversionFailed);
    return arguments.callStatus;
  }
  if (outcome.resultCode == resultEmptyText) {  // the host's text came empty after all
    writeResultCode(values, record, resultEmptyText);
    return statusOk;
  }
  return values->ops->stringToValue(values, output.get(), &record.result);
}

HostStatus fetchContext(ScriptingInstance& instance) {
  ContextService* service = instance.contextService;
  if (service == nullptr) return statusRefused;
  HostStatus status = service->ops->fetchContextObject(service, &instance.contextObject);
  if (status != statusOk) return status;
  ContextObject* object = instance.contextObject;
  if (object == nullptr) return statusRefused;  // success without a reference
  return object->ops->fetchContextDetail(object, &instance.contextDetail);
}

// contextObject first, then contextDetail; each field is cleared before its
// Release, so that nothing is released twice.
void releaseContext(ScriptingInstance& instance) {
  if (ContextObject* object = instance.contextObject) {
    instance.contextObject = nullptr;
    object->ops->release(object);
  }
  if (ContextDetail* detail = instance.contextDetail) {
    instance.contextDetail = nullptr;
    detail->ops->release(detail);
  }
}

// Marks an entry point as running, and restores the mark it found.
class RunningCall {
 public:
  explicit RunningCall(CallInProgress running) : found_(callInProgress) { callInProgress = running; }
  ~RunningCall() { callInProgress = found_; }
  RunningCall(const RunningCall&) = delete;
  RunningCall& operator=(const RunningCall&) = delete;

 private:
  CallInProgress found_;
};

}  // namespace

HostStatus SYLLABIX_HOSTCALL Call(InterfaceObject* self, HostCallRecord* record) {
  // A call from inside a running one touches nothing.
  if (callInProgress != CallInProgress::none) return statusBusy;
  if (self == nullptr || self->owner == nullptr) return statusRefused;
  const RunningCall running(CallInProgress::call);
  ScriptingInstance& instance = scriptingFieldsOf(self->owner);
  try {
    HostStatus status = fetchContext(instance);
    if (status == statusOk && record != nullptr && record->methodIndex == methodHyphenate) {
      callInProgress = CallInProgress::callHandingOver;
      status = self->ops.scripting->hyphenate(self, record);
      callInProgress = CallInProgress::call;
    }
    releaseContext(instance);
    return status;
  } catch (...) {
    const HostStatus status = statusOfCurrentException();
    try {
      releaseContext(instance);
    } catch (...) {
    }
    return status;
  }
}

HostStatus SYLLABIX_HOSTCALL Hyphenate(InterfaceObject* self, HostCallRecord* record) {
  if (callInProgress != CallInProgress::none && callInProgress != CallInProgress::callHandingOver) return statusBusy;
  const RunningCall running(CallInProgress::hyphenate);
  try {
    if (self == nullptr || self->owner == nullptr || record == nullptr) return statusRefused;
    HostValues* values = scriptingFieldsOf(self->owner).hostValues;
    if (values == nullptr) return statusRefused;
    return hyphenateRecord(values, *record);
  } catch (...) {
    return statusOfCurrentException();
  }
}

}  // namespace syllabix
