// What a script gets for bad input, through Call on a scripting instance
// made by the frame, with the simulated host: the result value, the
// messages in order and the status. One row for each kind of bad input
// that the method's own tests do not show; the table in README.md names a
// test for every kind. After every test the host has every reference and
// block back, and so has the module heap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/builtin_patterns.h"
#include "engine/messages.h"
#include "engine/module_heap.h"
#include "frame/class_catalogue.h"
#include "frame/instances.h"
#include "frame/interface_objects.h"
#include "scripting/hyphenate_method.h"
#include "scripting/module_state.h"
#include "tests/host/simulated_host.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using ::testing::IsEmpty;
using simulated::Service;
using simulated::SimulatedCall;
using simulated::SimulatedHost;
using simulated::Value;

const std::string emptyText = messageTextIsEmpty;
const std::string cannotOpen = messageCantOpenPatternFile;
const std::string truncated = messagePatternMayBeTruncated;
const std::string outOfMemory = messageOutOfMemory;

constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string digits50 = repeated("1234567890", 5);

// Stand-ins in a row's arguments for the files the fixture makes.
const std::string nd = "<file n1d>";
const std::string directory = "<a directory>";
const std::string junk = "<binary junk>";
const std::string longLine = "<a line of 100,000 characters, then n1d>";
const std::string oddDigitRun = "<n, 50 digits ending in 1, d>";
const std::string evenDigitRun = "<n, 50 digits ending in 0, d>";
const std::string outsideAlphabet = "<N1D, n1D, n1d with e acute>";
const std::string path2000 = "<a path of 2,000 characters naming n1d>";
const std::string fifo = "<a FIFO that nobody writes to>";
const std::string builtinInUtf16 = "<the built-in set saved in UTF-16 with its mark>";
const std::string builtinWithCrOnly = "<the built-in set with CR line ends>";

// The built-in set as a pattern file, each line ended by lineEnd, every
// byte followed by a NUL when wide (UTF-16, little-endian, with its mark).
std::string builtinSetFile(const std::string& lineEnd, bool wide) {
  std::string text;
  for (std::size_t slot = 0; builtinPatterns[slot] != nullptr; ++slot) text += builtinPatterns[slot] + lineEnd;
  if (!wide) return text;
  std::string utf16 = "\xFF\xFE";
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  return utf16;
}

struct BadInputCase {
  const char* name;
  std::vector<Value> arguments;  // 1, 2, ...
  Value result;
  std::vector<std::string> messages;
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class BadInputTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    instance = host.newInstance(scriptingInstanceSize);
    ASSERT_EQ(createScriptingInstance(instance), statusOk);
    ASSERT_EQ(makeScriptingInterface(instance, &object), statusOk);
  }

  void TearDown() override {
    if (object != nullptr) object->ops.scripting->release(object);
    destroyScriptingInstance(instance);
    host.deleteInstance(instance);
    EXPECT_THAT(host.problems(), IsEmpty());
    EngineTest::TearDown();
  }

  // The file behind a stand-in, made when first asked for.
  std::string fileFor(const std::string& standIn) {
    static const std::map<std::string, std::string> contents = {
        {nd, "n1d\n"},
        {junk, testing::binaryJunk(4096)},
        {longLine, std::string(100000, 'a') + "\nn1d\n"},
        {oddDigitRun, "n" + std::string(49, '9') + "1d\n"},
        {evenDigitRun, "n" + std::string(49, '9') + "0d\n"},
        {outsideAlphabet, "N1D\nn1D\nn1d\xE9\n"},
        {builtinInUtf16, builtinSetFile("\r\n", true)},
        {builtinWithCrOnly, builtinSetFile("\r", false)},
    };
    if (standIn == directory) return std::filesystem::path(testing::writeTempFile("anchor", "")).parent_path();
    if (standIn == path2000) return testing::writeTempFileOfPathLength(2000, "n1d\n");
    if (standIn == fifo) {
      const std::string path = std::filesystem::path(testing::writeTempFile("anchor", "")).parent_path() / "fifo";
      std::filesystem::remove(path);
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
      return path;
    }
    auto content = contents.find(standIn);
    if (content == contents.end()) return standIn;
    return testing::writeTempFile("patterns.txt", content->second);
  }

  struct Answer {
    Value result;
    HostStatus status;
  };

  Answer call(SimulatedCall& record) {
    capture.clear();
    const HostStatus status = object->ops.scripting->call(object, &record.record);
    return {host.valueOf(record.record.result), status};
  }

  SimulatedHost host;
  InstanceHeader* instance = nullptr;
  InterfaceObject* object = nullptr;
};

class BadInputCases : public BadInputTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputCases, WhatTheScriptGets) {
  const BadInputCase& c = GetParam();
  std::vector<Value> arguments = c.arguments;
  for (Value& argument : arguments) {
    if (const auto* text = std::get_if<std::string>(&argument)) argument = fileFor(*text);
  }
  SimulatedCall record(host, methodHyphenate, arguments);
  const Answer answer = call(record);
  EXPECT_EQ(answer.result, c.result);
  EXPECT_EQ(answer.status, statusOk) << std::hex << answer.status;
  EXPECT_EQ(capture.messages(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, BadInputCases,
    ::testing::Values(
        BadInputCase{"DirectoryAsPatternFile", {"Kinder", "-", directory}, 2, {cannotOpen}},
        // A device that never ends is no pattern file either.
        BadInputCase{"DeviceAsPatternFile", {"Kinder", "-", "/dev/zero"}, 2, {cannotOpen}},
        // Opening it does not wait for a writer.
        BadInputCase{"FifoAsPatternFile", {"Kinder", "-", fifo}, 2, {cannotOpen}},
        // A regular file whose first read fails is not taken as empty.
        BadInputCase{"ReadErrorInPatternFile", {"Kinder", "-", "/proc/self/mem"}, 2, {cannotOpen}},
        // Read up to its first Ctrl-Z, at byte 143, which cuts the second
        // line short: one warning. Both lines hold symbols outside the
        // alphabet and are left out.
        BadInputCase{"BinaryJunkAsPatternFile", {"Kinder und Hunde", "-", junk}, "Kinder und Hunde", {truncated}},
        // 97 pieces of 1,023 characters, each a pattern, then the rest of
        // the line and n1d: the warning shows once in the call.
        BadInputCase{"PatternLineOf100000Characters", {"Kinder", "-", longLine}, "Kin-der", {truncated}},
        // Every line of these is cut (by a NUL, or at 1,023 characters) and
        // none is a pattern: the warning shows once in the call, not per line.
        BadInputCase{"PatternFileSavedInUtf16", {"Kinder", "-", builtinInUtf16}, "Kinder", {truncated}},
        BadInputCase{"PatternFileWithCrLineEnds", {"Kinder", "-", builtinWithCrOnly}, "Kinder", {truncated}},
        BadInputCase{"TextOf100000Characters",
                     {repeated("Kinder ", 14285) + "Hunde", "-", nd},
                     repeated("Kin-der ", 14285) + "Hun-de",
                     {}},
        BadInputCase{"WordOf100000Letters",
                     {repeated("Kinder", 16666) + "Kind", "-", nd},
                     repeated("Kin-der", 16666) + "Kind",
                     {}},
        // Past 32 bits a priority keeps the parity of its last digit.
        BadInputCase{"DigitRunOf50InAPatternEndingOdd", {"Kinder", "-", oddDigitRun}, "Kin-der", {}},
        BadInputCase{"DigitRunOf50InAPatternEndingEven", {"Kinder", "-", evenDigitRun}, "Kinder", {}},
        BadInputCase{"DigitRunOf50InTheText",
                     {"Kinder" + digits50 + "Hunde", "-", nd},
                     "Kin-der" + digits50 + "Hun-de",
                     {}},
        BadInputCase{"UpperCaseAndOutsideSymbolsInPatterns", {"Kinder KINDER", "-", outsideAlphabet}, "Kinder KINDER",
                     {}},
        // Over 511 characters no path is opened, though this one names a file.
        BadInputCase{"PathOf2000Characters", {"Kinder", "-", path2000}, 2, {cannotOpen}},
        // Even at 0 and below no break stands before the first letter.
        BadInputCase{"LowestMinimums", {"Silbentrennung", "-", "", lowest, lowest}, "Sil-ben-tren-nung", {}},
        BadInputCase{"HighestMinimums", {"Silbentrennung", "-", "", highest, highest}, "Silbentrennung", {}},
        BadInputCase{"HighestLeftMinLowestRightMin", {"Silbentrennung", "-", "", highest, lowest}, "Silbentrennung",
                     {}}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// --- A call from inside a call -------------------------------------------------

// Where the nested call gets in: a message box pumps window messages, and
// the host may run a script while it converts a value.
enum class NestedFrom { truncatedWarningBox, outOfMemoryBox, valueToString, stringToValue };

struct NestedCase {
  const char* name;
  NestedFrom from;
  std::vector<Value> arguments;  // of the first call
  std::uint64_t failingRequest;  // from this heap request on, none is granted; 0: all are
};

void PrintTo(const NestedCase& c, std::ostream* out) { *out << c.name; }

class NestedCalls : public BadInputTest, public ::testing::WithParamInterface<NestedCase> {
 protected:
  // Every message of the call, in order; at the first, the action runs.
  static void showAndNest(const char* text, void* context) {
    auto& self = *static_cast<NestedCalls*>(context);
    self.shown.push_back(text);
    if (std::function<void()> action = std::move(self.atFirstBox)) {
      self.atFirstBox = nullptr;
      action();
    }
  }

  struct Outcome {
    Answer answer;
    std::vector<std::string> shown;
    std::int32_t leftMin;
    std::int32_t rightMin;
  };

  Outcome firstCall() {
    hyphenationSettings = loadTimeSettings;
    shown.clear();
    const std::vector<Value>& given = GetParam().arguments;
    std::vector<Value> arguments = given;
    if (given.size() > 2 && given[2] == Value(nd)) arguments[2] = unended;
    SimulatedCall record(host, methodHyphenate, arguments);
    const InstalledSink previous = installMessageSink(showAndNest, this);
    failHeapRequest(GetParam().failingRequest, true);
    const HostStatus status = object->ops.scripting->call(object, &record.record);
    failHeapRequest(0);
    installMessageSink(previous.sink, previous.context);
    return {{host.valueOf(record.record.result), status}, shown, hyphenationSettings.leftMin,
            hyphenationSettings.rightMin};
  }

  std::string unended = testing::writeTempFile("unended.txt", "n1d\n1de.");
  std::vector<std::string> shown;
  std::function<void()> atFirstBox;
};

// The nested call is refused with statusBusy and touches nothing: the first
// call answers as it does alone, and every reference comes back.
TEST_P(NestedCalls, AreRefusedAndTheFirstCallAnswersAsAlone) {
  const NestedCase& c = GetParam();
  const Outcome alone = firstCall();

  SimulatedCall nested(host, methodHyphenate, {"Silbentrennung", "+", "", 5, 5});
  int nestedCalls = 0;
  HostStatus nestedStatus = statusOk;
  auto callAgain = [&] {
    ++nestedCalls;
    nestedStatus = object->ops.scripting->call(object, &nested.record);
  };
  if (c.from == NestedFrom::valueToString) host.beforeNext(simulated::Conversion::valueToString, callAgain);
  if (c.from == NestedFrom::stringToValue) host.beforeNext(simulated::Conversion::stringToValue, callAgain);
  if (c.from == NestedFrom::truncatedWarningBox || c.from == NestedFrom::outOfMemoryBox) atFirstBox = callAgain;
  const Outcome withNested = firstCall();

  EXPECT_EQ(nestedCalls, 1);
  EXPECT_EQ(nestedStatus, statusBusy) << std::hex << nestedStatus;
  EXPECT_EQ(host.valueOf(nested.record.result), Value());
  EXPECT_EQ(withNested.answer.result, alone.answer.result);
  EXPECT_EQ(withNested.answer.status, alone.answer.status);
  EXPECT_EQ(withNested.shown, alone.shown);
  EXPECT_EQ(withNested.leftMin, alone.leftMin);
  EXPECT_EQ(withNested.rightMin, alone.rightMin);
  EXPECT_TRUE(noFileLeftOpen());
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, NestedCalls,
    ::testing::Values(NestedCase{"FromAWarningBoxDuringAFileBuild", NestedFrom::truncatedWarningBox,
                                 {"Kinder und Hunde", "-", nd, 1, 1}, 0},
                      NestedCase{"FromAnOutOfMemoryBoxDuringABuild", NestedFrom::outOfMemoryBox,
                                 {"Kinder und Hunde", "-", "", 1, 1}, 6},
                      NestedCase{"FromValueToString", NestedFrom::valueToString, {"Kinder und Hunde", "-", nd, 1, 1}, 0},
                      NestedCase{"FromStringToValue", NestedFrom::stringToValue, {"Kinder und Hunde", "-", nd, 1, 1}, 0}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

// A host that lacks a service gets its instance refused at creation; a host
// that calls on such an instance all the same gets statusRefused, no result
// value and no message.
TEST_F(BadInputTest, ACallOnAnInstanceLackingAServiceIsRefused) {
  for (Service missing : {Service::hostValues, Service::contextService, Service::ninthService}) {
    SimulatedHost lacking;
    lacking.leaveOut(missing);
    InstanceHeader* refused = lacking.newInstance(scriptingInstanceSize);
    EXPECT_EQ(createScriptingInstance(refused), statusRefused) << simulated::serviceName(missing);
    InterfaceObject* on = nullptr;
    ASSERT_EQ(makeScriptingInterface(refused, &on), statusOk);
    SimulatedCall record(lacking, methodHyphenate, {"Kinder"});
    capture.clear();
    EXPECT_EQ(on->ops.scripting->call(on, &record.record), statusRefused) << simulated::serviceName(missing);
    EXPECT_EQ(lacking.valueOf(record.record.result), Value()) << simulated::serviceName(missing);
    EXPECT_THAT(capture.messages(), IsEmpty()) << simulated::serviceName(missing);
    on->ops.scripting->release(on);
    destroyScriptingInstance(refused);
    lacking.deleteInstance(refused);
    EXPECT_THAT(lacking.problems(), IsEmpty()) << simulated::serviceName(missing);
  }
}

}  // namespace
}  // namespace syllabix
