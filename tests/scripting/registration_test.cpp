// Register driven through the simulated host: the Director check, the two
// entries in their order, the message table, and every failure of a step.
// After every test HostAppInfo is given back and no host block is left.
#include "scripting/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/host/host_ids.h"
#include "frame/host/interface_object.h"
#include "scripting/hyphenate_method.h"
#include "tests/host/simulated_host.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using ::testing::IsEmpty;
using simulated::describeId;
using simulated::Service;
using simulated::SimulatedHost;
using Log = std::vector<std::string>;

// Runs Register against a simulated host that records each registry entry and what is put into it,
// then compares the status, the host's log and the filed entries written as short strings. The
// parameterised cases arm one failure each and also check what had been filed by then, because
// entries made before a failure remain. The last test reads the message table itself, since the
// position of its method lines has to match the indices used for dispatch.
const RegistrationInterfaceOps registrationOps = {
    /* 1 */ nullptr,
    /* 2 */ nullptr,
    /* 3 */ nullptr,
    /* 4 */ Register,
};

class RegistrationTest : public testing::EngineTest {
 protected:
  // The instance is the one thing the fixture gives back. HostAppInfo is fetched and released
  // inside Register, so a reference left over there turns up among the host's problems.
  void TearDown() override {
    host.deleteInstance(instance);
    EXPECT_THAT(host.problems(), IsEmpty());
    EngineTest::TearDown();
  }

  HostStatus registerWithHost() {
    return object.ops.registration->registerClass(&object, host.registryCache(), handle);
  }

  // Each entry as "interface[key key ...]", in the order they were filed.
  std::vector<std::string> entries() const {
    // Besides building the strings, this checks that each entry carries the scripting class and
    // the very handle that was passed in.
    std::vector<std::string> filed;
    for (const simulated::RegistryEntry& entry : host.registryEntries()) {
      EXPECT_EQ(entry.classId, scriptingClassId);
      EXPECT_EQ(entry.handle, handle);
      std::string text = describeId(entry.interfaceId) + "[";
      // The bracket at the end of the text marks the first key, which gets no space before it:
      // keys a and b give "[a b]". An entry into which nothing was put ends in "[]", which the
      // failure cases rely on.
      for (const simulated::DictionaryPut& put : entry.puts) text += (text.back() == '[' ? "" : " ") + put.key;
      filed.push_back(text + "]");
    }
    return filed;
  }

  SimulatedHost host;
  // Members are initialised in the order they are declared: instance needs host, and object needs
  // instance. The handle takes the address of a member declared later, which requires no value
  // there yet.
  InstanceHeader* instance = host.newInstance(sizeof(InstanceHeader));
  InterfaceObject object{{.registration = &registrationOps}, instance, 1};
  // Register has to pass the handle on unchanged. Its address is what the tests compare; the int
  // behind it is not read.
  RegistrationHandle handle = &handleTarget;

 private:
  int handleTarget = 0;
};

const std::string optionEntry = "loadControlEntry[XtraLoadControlOptions]";
const std::string tableEntry = "ScriptingInterface[msgTable]";

TEST_F(RegistrationTest, DirectorGetsTheOptionAndTheMessageTable) {
  EXPECT_EQ(registerWithHost(), statusOk);
  EXPECT_EQ(entries(), Log({optionEntry, tableEntry}));

  const simulated::DictionaryPut& option = host.registryEntries()[0].puts[0];
  EXPECT_EQ(option.type, 3);
  EXPECT_EQ(option.integer, 3);
  EXPECT_EQ(option.zero, 0);
  const simulated::DictionaryPut& table = host.registryEntries()[1].puts[0];
  EXPECT_EQ(table.type, 9);
  EXPECT_EQ(table.text, std::string(messageTable));
  EXPECT_EQ(table.zero, 0);
  // The table must be handed over in a block from the host's allocator, not as a pointer to the
  // constant itself.
  EXPECT_TRUE(table.fromHostAllocator);

  // The block holds the table and its terminator. In the log it is freed right after the put, and
  // HostAppInfo is released last, after both entries.
  const std::string blockSize = std::to_string(std::strlen(messageTable) + 1);
  EXPECT_EQ(host.log(), Log({"HostCallback.QueryInterface(HostAppInfo)", "HostAppInfo.GetInfoString(5, 64)",
                             "HostAppInfo.GetInfoString(6, 64)",
                             "HostRegistryCache.AddRegistryEntry(ScriptingClass, loadControlEntry)",
                             "entry 1.Put(3, XtraLoadControlOptions)",
                             "HostRegistryCache.AddRegistryEntry(ScriptingClass, ScriptingInterface)",
                             "HostAllocator.Allocate(" + blockSize + ")", "entry 2.Put(9, msgTable)",
                             "HostAllocator.Free(" + blockSize + ")", "HostAppInfo.Release"}));
}

TEST_F(RegistrationTest, AHostThatIsNotDirectorIsRefusedBeforeAnythingElse) {
  // The names show that the comparison is exact: case, a space at either end, a missing or an
  // additional letter and an empty name are all refused. Info string 6 is not asked for then, but
  // HostAppInfo is still released.
  for (const char* name : {"director", "Director ", " Director", "Directo", "DirectorX", ""}) {
    host.clearLog();
    host.setApplicationName(name);
    EXPECT_EQ(registerWithHost(), statusRefused) << '"' << name << '"';
    EXPECT_EQ(host.log(), Log({"HostCallback.QueryInterface(HostAppInfo)", "HostAppInfo.GetInfoString(5, 64)",
                               "HostAppInfo.Release"}))
        << '"' << name << '"';
  }
  EXPECT_THAT(host.registryEntries(), IsEmpty());
}

// The function arms the failure on the fixture's own host, which does not exist yet when the cases
// are built. The entries are those expected to remain, in filing order.
struct FailureCase {
  const char* name;
  std::function<void(SimulatedHost&)> fail;
  HostStatus status;
  std::vector<std::string> entries;
};

constexpr HostStatus failure = 0x80040070;

class RegistrationFailures : public RegistrationTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RegistrationFailures, AnswerAndEntriesFiledByThen) {
  GetParam().fail(host);
  EXPECT_EQ(registerWithHost(), GetParam().status) << std::hex << GetParam().status;
  EXPECT_EQ(entries(), GetParam().entries);
}

// The option entry may fail: the answer is still statusOk and the table is filed after it. The
// table is required, so a failure there is returned, and the option entry filed before it stays.
// An entry that was added but could not be filled remains as "[]". A query that reports success
// without giving HostAppInfo is answered with statusRefused, as there is no failure status to pass
// on.
INSTANTIATE_TEST_SUITE_P(
    Steps, RegistrationFailures,
    ::testing::Values(
        FailureCase{"NoHostAppInfo", [](SimulatedHost& h) { h.leaveOut(Service::hostAppInfo, failure); }, failure, {}},
        FailureCase{"HostAppInfoMissingWithoutFailure",
                    [](SimulatedHost& h) { h.leaveOut(Service::hostAppInfo, statusOk); }, statusRefused, {}},
        FailureCase{"NoApplicationName", [](SimulatedHost& h) { h.failInfoString(5, failure); }, failure, {}},
        FailureCase{"NoInfoString6", [](SimulatedHost& h) { h.failInfoString(6, failure); }, failure, {}},
        FailureCase{"OptionEntryNotAdded", [](SimulatedHost& h) { h.failRegistryEntry(1, failure); }, statusOk,
                    {tableEntry}},
        FailureCase{"OptionNotWritten", [](SimulatedHost& h) { h.failPut("XtraLoadControlOptions", failure); },
                    statusOk, {"loadControlEntry[]", tableEntry}},
        FailureCase{"TableEntryNotAdded", [](SimulatedHost& h) { h.failRegistryEntry(2, failure); }, failure,
                    {optionEntry}},
        FailureCase{"NoBlockForTheTable", [](SimulatedHost& h) { h.refuseAllocations(true); }, statusOutOfMemory,
                    {optionEntry, "ScriptingInterface[]"}},
        FailureCase{"TableNotStored", [](SimulatedHost& h) { h.failPut("msgTable", failure); }, failure,
                    {optionEntry, "ScriptingInterface[]"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, RegisteringTwiceAsksTheSameTwice) {
  EXPECT_EQ(registerWithHost(), statusOk);
  const Log first = host.log();
  host.clearLog();
  EXPECT_EQ(registerWithHost(), statusOk);
  std::vector<std::string> second = host.log();
  // The second call's entries are numbered on.
  for (std::string& line : second) {
    // The host counts entries across both calls, so the second call writes to entries 3 and 4.
    // Mapped back to 1 and 2, its log must equal the first one, which shows that Register keeps
    // nothing between calls.
    if (line.rfind("entry 3.", 0) == 0) line.replace(0, 7, "entry 1");
    if (line.rfind("entry 4.", 0) == 0) line.replace(0, 7, "entry 2");
  }
  EXPECT_EQ(second, first);
  EXPECT_EQ(entries(), Log({optionEntry, tableEntry, optionEntry, tableEntry}));
}

// The version and the help line as the build sets them, one line each; the
// method lines, counted from 0, are the indices Call dispatches on.
TEST(MessageTable, SixLinesWithTheMethodsInDispatchOrder) {
  std::vector<std::string> lines;
  std::istringstream text(messageTable);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // Stops the test if the count is wrong, because the lines below are read by index.
  ASSERT_EQ(lines.size(), 6u);
  // getline drops the line ends and would also find six lines without the last newline, so that
  // one needs its own check.
  EXPECT_EQ(std::string(messageTable).back(), '\n');
  EXPECT_EQ(lines[0], "xtra Syllabix");
  EXPECT_EQ(lines[1], "-- Syllabix " SYLLABIX_VERSION_TEXT ", German hyphenation with Liang's patterns");
  EXPECT_EQ(lines[2], "-- " SYLLABIX_SUPPORT_LINE_TEXT);
  EXPECT_EQ(lines[3], "");
  // The methods start after the title, two comment lines and an empty line. A line inserted among
  // them would shift the later methods away from their indices.
  const std::vector<std::string> methods(lines.begin() + 4, lines.end());
  EXPECT_EQ(methods[methodNew], "new object me");
  EXPECT_EQ(methods[methodHyphenate], "hyphenate object me, string, *");
}

}  // namespace
}  // namespace syllabix
