// Call and Hyphenate driven through the simulated host: the argument
// combinations, the failure statuses and their precedence, the minimums that
// outlive a call, the call context, and the mended edges (a path too long
// for patternFilePath, a record without a text, a text without room). After
// every test no reference, host block or module heap block is left over.
#include "scripting/hyphenate_method.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/module_heap.h"
#include "frame/host/host_ids.h"
#include "frame/host/interface_object.h"
#include "frame/host/scripting_instance.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"
#include "scripting/result_codes.h"
#include "tests/host/simulated_host.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using simulated::Conversion;
using simulated::Fetch;
using simulated::Service;
using simulated::SimulatedCall;
using simulated::SimulatedHost;
using simulated::Value;

using Log = std::vector<std::string>;

// Tests here build a SimulatedCall from plain values, send it to a ScriptingObject and compare the
// result value, the status and the captured messages. The fixture fills the object's services
// first and then clears the host's log, so a log holds the call's own traffic. Failures are armed
// on the host, on one argument of the call or on the module heap before the call is made. The
// minimums in hyphenationSettings belong to no instance, so a test with several calls sees what
// the earlier ones left. TearDown checks that the context was let go and gives the services back
// before it asks the host for problems.
const ScriptingInterfaceOps scriptingOps = {
    /* 1 */ nullptr,
    /* 2 */ nullptr,
    /* 3 */ nullptr,
    /* 4 */ Call,
    /* 5 */ Hyphenate,
};

// A scripting instance holding its services as creation takes them, and an
// interface object on it.
struct ScriptingObject {
  // Comes from host.newInstance and goes back through host.deleteInstance in TearDown. The struct
  // frees nothing itself, and fields() lies inside this block, so the services have to be released
  // before the instance is deleted.
  InstanceHeader* instance;
  InterfaceObject object;
  ScriptingInstance& fields() { return scriptingFieldsOf(instance); }
};

// A snapshot taken once the call is over. Tests compare result with an empty Value() to show that
// no result was written, which is different from one of the integer codes.
struct CallOutcome {
  Value result;
  HostStatus status;
  std::vector<std::string> messages;
};

class HyphenateMethodTest : public testing::EngineTest {
 protected:
  // In the one pattern n1d the odd digit allows a break between n and d, so Kinder can become
  // Kin-der and Hunde Hun-de, while a word without nd stays whole. The missing path is the real
  // one with a suffix, so the directory exists and just the file does not.
  void SetUp() override {
    EngineTest::SetUp();
    patternFile = testing::writeTempFile("n1d.pat", "n1d\n");
    missingFile = patternFile + ".missing";
  }

  // The order matters: the context pointers are checked while the instance still exists, then the
  // services are released, then the instance is deleted. The host's problems are read after that,
  // since anything still held earlier would be counted as left over.
  void TearDown() override {
    for (auto& scripting : objects_) {
      EXPECT_EQ(scripting->fields().contextObject, nullptr) << "contextObject held after a call";
      EXPECT_EQ(scripting->fields().contextDetail, nullptr) << "contextDetail held after a call";
      giveBackServices(scripting->fields());
      host.deleteInstance(scripting->instance);
    }
    EXPECT_THAT(host.problems(), IsEmpty());
    EngineTest::TearDown();
  }

  ScriptingObject& newScriptingObject() {
    auto scripting = std::make_unique<ScriptingObject>();
    scripting->instance = host.newInstance(sizeof(ScriptingClassInstance));
    scripting->object = InterfaceObject{{.scripting = &scriptingOps}, scripting->instance, 1};
    takeServices(scripting->fields());
    // The vector holds pointers to the objects, so a reference returned earlier stays valid when
    // the vector grows. A test can keep its first object while it makes a second.
    objects_.push_back(std::move(scripting));
    return *objects_.back();
  }

  // Made on first use, so a test that names no object still gets one, and repeated calls in a test
  // share it. Creating it clears the host's log, which happens before the call that needed it
  // begins.
  ScriptingObject& scripting() { return objects_.empty() ? newScriptingObject() : *objects_.front(); }

  // Through the object's table, as the host calls it.
  CallOutcome run(SimulatedCall& call, ScriptingObject& on) {
    // Messages of earlier calls are dropped here, but the host's log is not: a test that compares
    // the log of a later call has to call host.clearLog() itself.
    capture.clear();
    const HostStatus status = on.object.ops.scripting->call(&on.object, &call.record);
    return {host.valueOf(call.record.result), status, capture.messages()};
  }
  CallOutcome run(SimulatedCall& call) { return run(call, scripting()); }
  // The call record is gone when this returns. A test that arms a failure on one argument, or
  // changes the record, has to build its own SimulatedCall and pass it to run.
  CallOutcome hyphenate(const std::vector<Value>& arguments) {
    SimulatedCall call(host, methodHyphenate, arguments);
    return run(call);
  }

  SimulatedHost host;
  std::string patternFile;  // the single line n1d
  std::string missingFile;

 private:
  // The caller must pair the interface type with the right id, because the cast from void* checks
  // nothing. The status is not looked at: reference starts as null, so a query that writes nothing
  // gives a null service, which giveBack skips.
  template <typename Interface>
  Interface* take(const HostId& id) {
    void* reference = nullptr;
    host.callback()->ops->queryInterface(host.callback(), &id, &reference);
    return static_cast<Interface*>(reference);
  }

  void takeServices(ScriptingInstance& fields) {
    fields.firstService = take<HostObject>(firstServiceId);
    fields.hostAppInfo = take<HostAppInfo>(hostAppInfoId);
    // This is the one service made through createInstance, from a class id and an interface id;
    // the others are queried from the callback.
    void* created = nullptr;
    host.callback()->ops->createInstance(host.callback(), &createdObjectClassId, &createdObjectInterfaceId,
                                         &created);
    fields.createdObject = static_cast<HostObject*>(created);
    fields.hostValues = take<HostValues>(hostValuesId);
    fields.fifthService = take<HostObject>(fifthServiceId);
    fields.sixthService = take<HostObject>(sixthServiceId);
    fields.seventhService = take<HostObject>(seventhServiceId);
    fields.eighthService = take<HostObject>(eighthServiceId);
    fields.ninthService = take<HostObject>(ninthServiceId);
    fields.contextService = take<ContextService>(contextServiceId);
    fields.lastService = take<HostObject>(lastServiceId);
    // Taking the services leaves its own lines in the log. They are dropped so that the logs the
    // tests expect can start with FetchContextObject.
    host.clearLog();
  }

  // Takes the pointer by reference so that the field itself becomes null after the release. Giving
  // back the same field twice then releases it once.
  template <typename Interface>
  static void giveBack(Interface*& service) {
    if (service != nullptr) service->ops->release(service);
    service = nullptr;
  }

  // Must name the same fields as takeServices. A service added there and left out here would keep
  // its reference when the instance is deleted.
  static void giveBackServices(ScriptingInstance& fields) {
    giveBack(fields.firstService);
    giveBack(fields.hostAppInfo);
    giveBack(fields.createdObject);
    giveBack(fields.hostValues);
    giveBack(fields.fifthService);
    giveBack(fields.sixthService);
    giveBack(fields.seventhService);
    giveBack(fields.eighthService);
    giveBack(fields.ninthService);
    giveBack(fields.contextService);
    giveBack(fields.lastService);
  }

  std::vector<std::unique_ptr<ScriptingObject>> objects_;
};

// --- The argument combinations ------------------------------------------------

// Stand-ins in a case's arguments for the paths of the fixture.
const std::string P = "<pattern file n1d>";
const std::string missing = "<missing file>";

// Arguments are counted from 1, as in the host's log. A case may carry several failures, each with
// its own status, to show how they combine.
struct Failure {
  int argument;
  Conversion conversion;
  HostStatus status;
};

struct HyphenateCase {
  const char* name;
  std::vector<Value> arguments;  // 1, 2, ...
  std::vector<Failure> failures;
  // A string when the text was hyphenated, otherwise an integer code: 1 for an empty text, 2 for a
  // pattern file that cannot be opened, 10 for a failed conversion.
  Value result;
  HostStatus status;
  std::vector<std::string> messages;
  // 2 is the minimum in force when a case gives none or gives one that is not taken over.
  // EmptyText passes 5 and 5 and still expects 2 and 2, because the call ends before they are
  // read.
  std::int32_t leftMinAfter = 2;
  std::int32_t rightMinAfter = 2;
};

const std::string emptyText = messageTextIsEmpty;
const std::string cannotOpen = messageCantOpenPatternFile;
const std::string unknownError = messageUnknownError;

class HyphenateCases : public HyphenateMethodTest, public ::testing::WithParamInterface<HyphenateCase> {};

TEST_P(HyphenateCases, ResultStatusMessagesAndMinimums) {
  const HyphenateCase& c = GetParam();
  std::vector<Value> arguments = c.arguments;
  // The cases are built before SetUp has made the files, so the real paths can be filled in no
  // earlier than here. This must come before the SimulatedCall, which is built from the changed
  // list.
  for (Value& argument : arguments) {
    if (argument == Value(P)) argument = patternFile;
    if (argument == Value(missing)) argument = missingFile;
  }
  SimulatedCall call(host, methodHyphenate, arguments);
  // A failure is tied to an argument of this very call, so it can be armed once the call exists
  // and has to be in place before run.
  for (const Failure& failure : c.failures) {
    host.failOn(call.argument(failure.argument), failure.conversion, failure.status);
  }

  const CallOutcome outcome = run(call);
  EXPECT_EQ(outcome.result, c.result);
  EXPECT_EQ(outcome.status, c.status) << std::hex << outcome.status;
  EXPECT_EQ(outcome.messages, c.messages);
  EXPECT_EQ(hyphenationSettings.leftMin, c.leftMinAfter);
  EXPECT_EQ(hyphenationSettings.rightMin, c.rightMinAfter);
}

// The two statuses differ in one bit each way, so their OR, 0x80040030, equals neither. A call
// that kept just the first or the last failure would not pass StatusesCombineByOr.
constexpr HostStatus failureA = 0x80040010;
constexpr HostStatus failureB = 0x80040020;

// The break in Kinder leaves three letters on each side, so the minimums 2 and 2 allow it, while
// the left minimum 4 in LeftMinAlone forbids it. In und the break leaves a single letter on the
// right, so un+d needs a right minimum of 1. Where several things go wrong, the expected result
// shows which wins: an empty text before a missing pattern file, and that before a failed
// conversion. In the failure cases the minimum whose own conversion failed stays at 2 while the
// other one is taken over.
INSTANTIATE_TEST_SUITE_P(
    Arguments, HyphenateCases,
    ::testing::Values(
        HyphenateCase{"TextHyphenAndPath", {"Kinder und Hunde.", "-", P}, {}, "Kin-der und Hun-de.", statusOk, {}},
        HyphenateCase{"EmptyHyphenKeepsPlus", {"Kinder", "", P}, {}, "Kin+der", statusOk, {}},
        HyphenateCase{"TextAloneTakesBuiltinSetAndPlus", {"Silbentrennung"}, {}, "Sil+ben+tren+nung", statusOk, {}},
        HyphenateCase{"EmptyPathTakesBuiltinSet", {"Silbentrennung", "-", ""}, {}, "Sil-ben-tren-nung", statusOk, {}},
        HyphenateCase{"LongerHyphenTakesItsFirstCharacter", {"Kinder", "-=", P}, {}, "Kin-der", statusOk, {}},
        HyphenateCase{"Latin1LettersPassUnchanged", {"B\xFCndel", "+", P}, {}, "B\xFCn+del", statusOk, {}},
        HyphenateCase{"NoWordLettersIsStillAText", {"... ?!", "+", P}, {}, "... ?!", statusOk, {}},
        HyphenateCase{"MinimumsFromArguments4And5", {"und", "+", P, 1, 1}, {}, "un+d", statusOk, {}, 1, 1},
        HyphenateCase{"LeftMinAlone", {"Kinder", "+", P, 4}, {}, "Kinder", statusOk, {}, 4, 2},
        HyphenateCase{"ArgumentsAfter5AreNotRead", {"und", "+", P, 1, 1, "x", 7}, {}, "un+d", statusOk, {}, 1, 1},

        // Empty text first: no further argument is read.
        HyphenateCase{"EmptyText", {"", "-", missing, 5, 5}, {}, 1, statusOk, {emptyText}},
        // A failed length query is a failed conversion, and like an empty text it ends the call.
        HyphenateCase{"FailedLengthQueryIsAFailedConversion", {"Kinder", "-", missing, 5},
                      {{1, Conversion::valueStringLength, failureA}}, 10, failureA, {unknownError}},

        // Then the unreadable pattern file, whose minimums still count.
        HyphenateCase{"UnreadablePatternFile", {"Kinder", "-", missing, 1, 1}, {}, 2, statusOk, {cannotOpen}, 1, 1},
        HyphenateCase{"UnreadablePatternFileWithoutWordLetters", {"123", "-", missing}, {}, 2, statusOk, {cannotOpen}},
        HyphenateCase{"UnreadablePatternFileOutranksAFailedConversion", {"Kinder", "-", missing, 1, 1},
                      {{4, Conversion::valueToInteger, failureA}}, 2, statusOk, {cannotOpen}, 2, 1},

        // Then a failed conversion: the OR of the statuses, after all the rest was read.
        HyphenateCase{"FailedLeftMin", {"Kinder", "-", P, 1, 1}, {{4, Conversion::valueToInteger, failureA}}, 10,
                      failureA, {unknownError}, 2, 1},
        HyphenateCase{"StatusesCombineByOr", {"Kinder", "-", P, 1, 1},
                      {{2, Conversion::valueToString, failureA}, {5, Conversion::valueToInteger, failureB}}, 10,
                      failureA | failureB, {unknownError}, 1, 2},
        HyphenateCase{"StringWhereAnIntegerBelongs", {"Kinder", "-", P, "vier"}, {}, 10,
                      simulated::statusTypeMismatch, {unknownError}},
        HyphenateCase{"IntegerWhereTheHyphenBelongs", {"Kinder", 45, P}, {}, 10, simulated::statusTypeMismatch,
                      {unknownError}},
        HyphenateCase{"FailedPathLength", {"Kinder", "-", P}, {{3, Conversion::valueStringLength, failureA}}, 10,
                      failureA, {unknownError}},
        HyphenateCase{"FailedPathConversion", {"Kinder", "-", P}, {{3, Conversion::valueToString, failureB}}, 10,
                      failureB, {unknownError}},
        // The text the failed conversion left is empty, which hyphenateText says first.
        HyphenateCase{"FailedTextConversion", {"Kinder", "-", P, 1}, {{1, Conversion::valueToString, failureA}}, 10,
                      failureA, {emptyText, unknownError}, 1, 2}),
    [](const ::testing::TestParamInfo<HyphenateCase>& info) { return std::string(info.param.name); });

// --- What the host sees of a call -------------------------------------------

TEST_F(HyphenateMethodTest, ConversionsComeInArgumentOrderWithTheirCapacities) {
  // Capacities count the terminator: 7 for the six letters of Kinder, and 2 for the hyphen
  // whatever its length, which is why just its first character is used. Arguments 6 and 7 are
  // passed but must not show up in the log. The context is released after the result has been
  // written.
  SimulatedCall call(host, methodHyphenate, {"Kinder", "-", patternFile, 1, 1, "x", 7});
  EXPECT_EQ(run(call).result, Value("Kin-der"));
  const std::string pathCapacity = std::to_string(patternFile.size() + 1);
  EXPECT_EQ(host.log(), Log({"contextService.FetchContextObject", "contextObject.FetchContextDetail",
                                      "HostValues.ValueStringLength(arg1)", "HostValues.ValueToString(arg1, 7)",
                                      "HostValues.ValueToString(arg2, 2)", "HostValues.ValueStringLength(arg3)",
                                      "HostValues.ValueToString(arg3, " + pathCapacity + ")",
                                      "HostValues.ValueToInteger(arg4)", "HostValues.ValueToInteger(arg5)",
                                      "HostValues.StringToValue(Kin-der)", "contextObject.Release",
                                      "contextDetail.Release"}));
}

// A length of 0 is enough to decide: the text is not even converted, and the missing pattern file
// goes unnoticed. The result is written while the context is still held.
TEST_F(HyphenateMethodTest, AnEmptyTextReadsNothingMore) {
  SimulatedCall call(host, methodHyphenate, {"", "-", missingFile, 5, 5});
  run(call);
  EXPECT_EQ(host.log(), Log({"contextService.FetchContextObject", "contextObject.FetchContextDetail",
                                      "HostValues.ValueStringLength(arg1)", "HostValues.IntegerToValue(1)",
                                      "contextObject.Release", "contextDetail.Release"}));
}

// When the hyphenated text cannot be written, the host's status is passed on as the call's own and
// no message is shown, because the hyphenation itself went well. The two later calls cover the
// integer codes for an empty text and for a missing file.
TEST_F(HyphenateMethodTest, AFailedResultWriteIsTheAnswer) {
  host.failWrites(Conversion::stringToValue, failureB);
  CallOutcome outcome = hyphenate({"Kinder", "-", patternFile});
  EXPECT_EQ(outcome.status, failureB);
  EXPECT_EQ(outcome.result, Value());
  EXPECT_THAT(outcome.messages, IsEmpty());

  // IntegerToValue's status is never looked at.
  host.failWrites(Conversion::integerToValue, failureA);
  outcome = hyphenate({""});
  EXPECT_EQ(outcome.status, statusOk);
  outcome = hyphenate({"Kinder", "-", missingFile});
  EXPECT_EQ(outcome.status, statusOk);
}

TEST_F(HyphenateMethodTest, DiagnosticsOffSilencesAllButOutOfMemory) {
  showDiagnostics = 0;
  EXPECT_EQ(hyphenate({""}).messages, std::vector<std::string>{});
  EXPECT_EQ(hyphenate({"Kinder", "-", missingFile}).messages, std::vector<std::string>{});
  EXPECT_EQ(hyphenate({"Kinder", "-", patternFile, "vier"}).messages, std::vector<std::string>{});
  // Requests are counted from the moment of arming, so 1 means the next one, whatever the three
  // calls before have used. The message about memory must appear although diagnostics are off.
  failHeapRequest(1);
  EXPECT_EQ(hyphenate({"Kinder"}).messages, std::vector<std::string>{messageOutOfMemory});
  showDiagnostics = 1;
}

// --- Settings across calls and instances --------------------------------------

TEST_F(HyphenateMethodTest, MinimumsOutliveTheCallOnEveryInstance) {
  // With the default right minimum of 2, und would stay whole, because the break leaves one
  // letter. The second instance is given no minimums and still answers un+d, so the values set
  // through the first one are shared.
  ScriptingObject& first = scripting();
  ScriptingObject& second = newScriptingObject();
  SimulatedCall setting(host, methodHyphenate, {"und", "+", patternFile, 1, 1});
  EXPECT_EQ(run(setting, first).result, Value("un+d"));
  SimulatedCall later(host, methodHyphenate, {"und", "+", patternFile});
  EXPECT_EQ(run(later, second).result, Value("un+d"));
  // An empty text ends the call before arguments 4 and 5 are read, so the 7 and 7 here must not
  // replace the 1 and 1.
  SimulatedCall empty(host, methodHyphenate, {"", "+", patternFile, 7, 7});
  run(empty, second);
  EXPECT_EQ(hyphenationSettings.leftMin, 1);
  EXPECT_EQ(hyphenationSettings.rightMin, 1);
}

TEST_F(HyphenateMethodTest, HyphenAndPathStartAfreshEveryCall) {
  EXPECT_EQ(hyphenate({"Kinder", "-", patternFile}).result, Value("Kin-der"));
  // This result rules out both leftovers. With the hyphen of the first call it would read
  // Sil-ben-tren-nung, and with its pattern file there would be no break at all, as Silbentrennung
  // contains no nd.
  EXPECT_EQ(hyphenate({"Silbentrennung"}).result, Value("Sil+ben+tren+nung"));
  EXPECT_EQ(hyphenationSettings.patternFilePath[0], '\0');
}

// --- Call -------------------------------------------------------------------

TEST_F(HyphenateMethodTest, OtherMethodsOnlyHoldTheContext) {
  // The message table lists two methods, indices 0 and 1, so 2 is the first index past its end. An
  // unknown index is not an error: the context is fetched and released, no argument is read, and
  // the result stays unset with statusOk.
  for (std::int32_t method : {methodNew, 2, -1, 100}) {
    host.clearLog();
    SimulatedCall call(host, method, {"Kinder"});
    const CallOutcome outcome = run(call);
    EXPECT_EQ(outcome.status, statusOk) << method;
    EXPECT_EQ(outcome.result, Value()) << method;
    EXPECT_EQ(host.log(), Log({"contextService.FetchContextObject", "contextObject.FetchContextDetail",
                                        "contextObject.Release", "contextDetail.Release"}))
        << method;
  }
}

// The context object is fetched before the detail. If the detail fails, the object already held
// must be released; if the object fails, the detail is not asked for and there is nothing to
// release. In both cases the status of the fetch is the answer and no argument is read.
TEST_F(HyphenateMethodTest, AFailedFetchIsTheAnswer) {
  host.failFetch(Fetch::contextDetail, failureB);
  SimulatedCall detail(host, methodHyphenate, {"Kinder"});
  CallOutcome outcome = run(detail);
  EXPECT_EQ(outcome.status, failureB);
  EXPECT_EQ(outcome.result, Value());
  EXPECT_EQ(host.log(), Log({"contextService.FetchContextObject", "contextObject.FetchContextDetail",
                                      "contextObject.Release"}));

  host.clearLog();
  host.failFetch(Fetch::contextObject, failureA);
  SimulatedCall object(host, methodHyphenate, {"Kinder"});
  outcome = run(object);
  EXPECT_EQ(outcome.status, failureA);
  EXPECT_EQ(outcome.result, Value());
  EXPECT_EQ(host.log(), Log({"contextService.FetchContextObject"}));
}

// Here the fetch reports success but hands over no object. Passing that status on would look like
// a finished call, so the answer has to be statusRefused.
TEST_F(HyphenateMethodTest, ASuccessfulFetchWithoutAnObjectIsRefused) {
  host.failFetch(Fetch::contextObject, statusOk);
  SimulatedCall call(host, methodHyphenate, {"Kinder"});
  const CallOutcome outcome = run(call);
  EXPECT_EQ(outcome.status, statusRefused);
  EXPECT_EQ(outcome.result, Value());
}

// The spy stands at position 5 and sees the context held.
HostStatus SYLLABIX_HOSTCALL spyHyphenate(InterfaceObject* self, HostCallRecord*) {
  const ScriptingInstance& fields = scriptingFieldsOf(self->owner);
  // Two statuses that cannot be mistaken for each other. The first one coming back from Call shows
  // that both context pointers were set during the method, and also that its status is returned
  // unchanged.
  return fields.contextObject != nullptr && fields.contextDetail != nullptr ? 0x12345678 : 0x87654321;
}

TEST_F(HyphenateMethodTest, CallReachesHyphenateThroughPosition5) {
  const ScriptingInterfaceOps spyOps = {nullptr, nullptr, nullptr, Call, spyHyphenate};
  ScriptingObject& on = scripting();
  // Call has to find the method through the table of the object it is given, or the spy would not
  // be reached. The table is a local of this test; TearDown works with the instance and its fields
  // and does not go through object.ops.
  on.object.ops.scripting = &spyOps;
  SimulatedCall call(host, methodHyphenate, {"Kinder"});
  EXPECT_EQ(Call(&on.object, &call.record), 0x12345678u);
}

// --- The mended edges ----------------------------------------------------------

// A pattern file n1d whose path is exactly this long.
std::string patternFileOfPathLength(std::size_t length) {
  namespace fs = std::filesystem;
  // The writeTempFile call serves to find the temp directory. The loop adds directories of 100
  // characters until at most 200 remain for the file name, as file systems limit the length of a
  // single name. For a temp directory of 30 characters and a length of 511 the path grows to 131,
  // 232 and 333 characters.
  fs::path dir = fs::path(testing::writeTempFile("anchor", "")).parent_path();
  while (dir.string().size() + 1 + 200 < length) dir /= std::string(100, 'd');
  fs::create_directories(dir);
  // The 1 is the separator: with a directory of 333 characters the name gets 511 - 333 - 1 = 177.
  // The subtraction is unsigned, so the wanted length must be at least two more than that of the
  // directory.
  const std::size_t nameLength = length - dir.string().size() - 1;
  const fs::path path = dir / std::string(nameLength, 'n');
  // The stream is a temporary and closes at the end of this statement, so the pattern is on disk
  // before the path is returned. Binary mode keeps the newline as a single byte.
  std::ofstream(path, std::ios::binary) << "n1d\n";
  return path.string();
}

TEST_F(HyphenateMethodTest, APathOf511CharactersIsUsed) {
  const std::string path = patternFileOfPathLength(511);
  // 511 is the longest path that fits into 512 characters with its terminator. Checked first,
  // since a shorter path from the helper would let the test succeed without touching the limit.
  ASSERT_EQ(path.size(), 511u);
  EXPECT_EQ(hyphenate({"Kinder", "-", path}).result, Value("Kin-der"));
}

// The first 511 characters of the long path name a real pattern file, which
// must not be taken for it.
TEST_F(HyphenateMethodTest, ALongerPathIsAFileThatCannotBeOpened) {
  // 511 + 89 gives 600 characters. The conversion is offered a capacity of 512, so what arrives is
  // cut to exactly the name of the existing file; the reported length has to decide, not the text
  // that was received. Arguments 4 and 5 are still read afterwards and their minimums count.
  const std::string path = patternFileOfPathLength(511) + std::string(89, 'x');
  SimulatedCall call(host, methodHyphenate, {"Kinder", "-", path, 1, 3});
  const CallOutcome outcome = run(call);
  EXPECT_EQ(outcome.result, Value(2));
  EXPECT_EQ(outcome.status, statusOk);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{cannotOpen});
  EXPECT_EQ(host.log(), Log({"contextService.FetchContextObject", "contextObject.FetchContextDetail",
                             "HostValues.ValueStringLength(arg1)", "HostValues.ValueToString(arg1, 7)",
                             "HostValues.ValueToString(arg2, 2)", "HostValues.ValueStringLength(arg3)",
                             "HostValues.ValueToString(arg3, 512)", "HostValues.ValueToInteger(arg4)",
                             "HostValues.ValueToInteger(arg5)", "HostValues.IntegerToValue(2)",
                             "contextObject.Release", "contextDetail.Release"}));
  EXPECT_EQ(hyphenationSettings.leftMin, 1);
  EXPECT_EQ(hyphenationSettings.rightMin, 3);
  EXPECT_EQ(hyphenationSettings.patternFilePath[0], '\0');

  // Even a path length at the end of the 32-bit range.
  SimulatedCall huge(host, methodHyphenate, {"Kinder", "-", path});
  // One more for the terminator would wrap to 0 in 32 bits, so the length has to be compared with
  // the limit before anything is added to it.
  host.reportLength(huge.argument(3), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(run(huge).result, Value(2));
}

// A count of 1 still leaves no text, and with 0 the argument array is null and must not be
// touched. The -1 shows that the count is taken as signed: read as unsigned it would promise a
// huge number of arguments.
TEST_F(HyphenateMethodTest, ARecordWithoutATextIsAnEmptyText) {
  for (std::int32_t count : {1, 0, -1}) {
    host.clearLog();
    SimulatedCall call(host, methodHyphenate, {});
    call.record.argumentCount = count;
    if (count == 0) call.record.arguments = nullptr;
    const CallOutcome outcome = run(call);
    EXPECT_EQ(outcome.result, Value(1)) << count;
    EXPECT_EQ(outcome.status, statusOk) << count;
    EXPECT_EQ(outcome.messages, std::vector<std::string>{emptyText}) << count;
    EXPECT_THAT(host.log(), Not(::testing::Contains(HasSubstr("arg")))) << count;
  }
}

// The reported length of 5 gets past the first check, so emptiness has to be noticed again after
// the conversion. Both ways lead to the same code, status and single message.
TEST_F(HyphenateMethodTest, ATextReportedLongerThanItIsCanStillBeEmpty) {
  SimulatedCall call(host, methodHyphenate, {"", "-", patternFile});
  host.reportLength(call.argument(1), 5);
  const CallOutcome outcome = run(call);
  EXPECT_EQ(outcome.result, Value(1));
  EXPECT_EQ(outcome.status, statusOk);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{emptyText});
}

TEST_F(HyphenateMethodTest, TextsTheHostLeavesUnterminatedEndAtTheirCapacity) {
  SimulatedCall call(host, methodHyphenate, {"Kinder", "-", patternFile});
  // Covers all three buffers, with capacities of 7 and 2 and the path's length plus 1. Without a
  // terminator from the host, the code has to end each text at its capacity itself.
  for (int n : {1, 2, 3}) host.leaveUnterminated(call.argument(n));
  EXPECT_EQ(run(call).result, Value("Kin-der"));
}

// Lengths whose room cannot be had: refused by the module heap, beyond
// what a 32-bit heap can count, or with no 32-bit capacity at all.
TEST_F(HyphenateMethodTest, ATextWithoutRoomEndsTheCallCleanly) {
  struct Room {
    std::uint32_t length;
    bool heapRefuses;
  };
  // The first room is an ordinary length whose heap request is refused. For the second, length
  // plus terminator wraps to 0 in 32 bits, so there is no capacity to ask for.
  std::vector<Room> rooms = {{6, true}, {std::numeric_limits<std::uint32_t>::max(), false}};
  // This length has a valid 32-bit capacity of 4294967295. Where size_t is wider, the heap might
  // really supply such a block, so it is tried with a 32-bit size_t alone.
  if (sizeof(std::size_t) == 4) rooms.push_back({std::numeric_limits<std::uint32_t>::max() - 1, false});
  for (const Room& room : rooms) {
    host.clearLog();
    SimulatedCall call(host, methodHyphenate, {"Kinder", "-", patternFile, 1, 1});
    host.reportLength(call.argument(1), room.length);
    if (room.heapRefuses) failHeapRequest(1);
    const CallOutcome outcome = run(call);
    failHeapRequest(0);
    EXPECT_EQ(outcome.result, Value(resultConversionFailed)) << room.length;
    EXPECT_EQ(outcome.status, statusOutOfMemory) << room.length;
    EXPECT_EQ(outcome.messages, std::vector<std::string>{messageOutOfMemory}) << room.length;
    // No argument is converted at all, not even the hyphen, and the left minimum stays 2: without
    // room for the text the call ends before the later arguments.
    EXPECT_THAT(host.log(), Not(::testing::Contains(HasSubstr("ValueToString")))) << room.length;
    EXPECT_EQ(hyphenationSettings.leftMin, 2);
  }
}

TEST_F(HyphenateMethodTest, OutputWithoutRoomIsResult10AndOutOfMemory) {
  failHeapRequest(2);  // the text has the first request, the output the second
  const CallOutcome outcome = hyphenate({"Kinder", "-", patternFile, 1, 1});
  EXPECT_EQ(outcome.result, Value(resultConversionFailed));
  EXPECT_EQ(outcome.status, statusOutOfMemory);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{messageOutOfMemory});
  // The text had its buffer, so arguments 4 and 5 were read before the output failed. When the
  // text itself gets no room, the minimum stays 2.
  EXPECT_EQ(hyphenationSettings.leftMin, 1);
}

// Every request of a call refused in turn: each call either hyphenates or
// answers 10 with statusOutOfMemory, and gives everything back.
TEST_F(HyphenateMethodTest, EveryRefusedRequestIsAnsweredCleanly) {
  // The loop needs no knowledge of how many requests a call makes. If it makes five, rounds 1 to 5
  // refuse one each, and round 6 finds fewer requests than its number, meets no refusal, must give
  // the normal result and ends the loop.
  for (std::uint64_t request = 1;; ++request) {
    const std::uint64_t requestsBefore = moduleHeapStats().requests;
    failHeapRequest(request);
    const CallOutcome outcome = hyphenate({"Kinder und Hunde", "-", patternFile});
    // Disarmed at once, so that a refusal that was not reached cannot hit a later request.
    failHeapRequest(0);
    EXPECT_EQ(moduleHeapStats().liveBlocks, heapAtStart.liveBlocks) << request;
    if (moduleHeapStats().requests - requestsBefore < request) {  // past the call's last request
      EXPECT_EQ(outcome.result, Value("Kin-der und Hun-de"));
      break;
    }
    EXPECT_THAT(outcome.messages, ::testing::Contains(messageOutOfMemory)) << request;
    // Lack of memory must not be reported a second time as an unknown error, although the result
    // code 10 is shared with failed conversions.
    EXPECT_THAT(outcome.messages, Not(::testing::Contains(unknownError))) << request;
    // Some refusals can be survived with a message and a text as the result. That it is a text is
    // all that is checked then, not where it breaks.
    if (outcome.status == statusOk) {
      EXPECT_TRUE(std::holds_alternative<std::string>(outcome.result)) << request;
    } else {
      EXPECT_EQ(outcome.status, statusOutOfMemory) << request;
      EXPECT_EQ(outcome.result, Value(resultConversionFailed)) << request;
    }
  }
}

// Memory running out during a call, from every request on: one box, and
// the call answers 10 with statusOutOfMemory, with the built-in set and
// with a pattern file.
TEST_F(HyphenateMethodTest, MemoryRunningOutShowsOneBox) {
  for (const std::string& path : {std::string(), patternFile}) {
    for (std::uint64_t request = 1;; ++request) {
      const std::uint64_t requestsBefore = moduleHeapStats().requests;
      // The second argument keeps the heap refusing from this request on, not just once. Nothing
      // can be made up for afterwards, so each round must fail, and however many requests are
      // refused, one message is shown. The empty path selects the built-in set.
      failHeapRequest(request, true);
      const CallOutcome outcome = hyphenate({"Kinder und Hunde", "-", path});
      failHeapRequest(0);
      if (moduleHeapStats().requests - requestsBefore < request) break;  // past the call's last request
      EXPECT_EQ(outcome.messages, std::vector<std::string>{messageOutOfMemory}) << request;
      EXPECT_EQ(outcome.status, statusOutOfMemory) << request;
      EXPECT_EQ(outcome.result, Value(resultConversionFailed)) << request;
    }
  }
}

// A host that writes an integer and then reports the conversion failed:
// the minimum keeps its value for this call and the later ones.
TEST_F(HyphenateMethodTest, AFailedIntegerConversionLeavesTheMinimum) {
  SimulatedCall call(host, methodHyphenate, {"Kinder", "-", patternFile, 1, 1});
  // The host writes 9 before it reports the failure. Had the 9 been kept, the six letters of
  // Kinder could not break in the next call, so its Kin-der shows that 2 is still in force.
  host.failAfterWriting(call.argument(4), 9, failureA);
  const CallOutcome outcome = run(call);
  EXPECT_EQ(outcome.result, Value(resultConversionFailed));
  EXPECT_EQ(outcome.status, failureA);
  EXPECT_EQ(hyphenationSettings.leftMin, 2);
  EXPECT_EQ(hyphenationSettings.rightMin, 1);
  EXPECT_EQ(hyphenate({"Kinder", "-", patternFile}).result, Value("Kin-der"));
}

// --- No exception leaves ---------------------------------------------------------

void throwOnUnknownError(const char* text, void*) {
  // Throws for this one text, so the exception starts deep inside a call, at the point where the
  // failed conversion is reported.
  if (std::string(text) == messageUnknownError) throw std::runtime_error("message box failed");
}

TEST_F(HyphenateMethodTest, AnExceptionBecomesAFailureStatus) {
  // The sink is replaced for this call alone and put back before the remaining checks. Call is
  // used directly because run would collect messages from the fixture's own capture.
  const InstalledSink previous = installMessageSink(throwOnUnknownError, nullptr);
  SimulatedCall call(host, methodHyphenate, {"Kinder", "-", patternFile, "vier"});
  HostStatus status = statusOk;
  EXPECT_NO_THROW(status = Call(&scripting().object, &call.record));
  installMessageSink(previous.sink, previous.context);
  // The exception replaces the type mismatch that "vier" normally gives, and the record stays
  // without the usual 10. TearDown still demands that the context was released, so that has to
  // happen on this path as well.
  EXPECT_EQ(status, statusRefused);
  EXPECT_EQ(host.valueOf(call.record.result), Value());
}

}  // namespace
}  // namespace syllabix
