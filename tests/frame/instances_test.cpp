// Creation and destruction of instances against the simulated host: the
// order of the eleven requests, the order of the releases, and destruction
// that stays sound on memory the host did not zero and after a create that
// failed. Which service may be missing is covered through the exports, in
// module_exports_test.
#include "frame/instances.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/class_catalogue.h"
#include "frame/host/scripting_instance.h"
#include "tests/host/simulated_host.h"

namespace syllabix {
namespace {

using ::testing::IsEmpty;
using simulated::Service;
using simulated::SimulatedHost;
using Log = std::vector<std::string>;

class InstancesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    host.deleteInstance(instance);
    EXPECT_THAT(host.problems(), IsEmpty());
  }

  // Every byte after the header filled, as by a host that does not zero.
  void fillFields(std::uint8_t byte) {
    std::memset(reinterpret_cast<std::uint8_t*>(instance) + sizeof(InstanceHeader), byte,
                scriptingInstanceSize - sizeof(InstanceHeader));
  }

  ScriptingInstance& fields() { return scriptingFieldsOf(instance); }

  SimulatedHost host;
  InstanceHeader* instance = host.newInstance(scriptingInstanceSize);
};

TEST_F(InstancesTest, CreateTakesTheElevenServicesInOrderAndDestroyGivesThemBackInItsOrder) {
  ASSERT_EQ(createScriptingInstance(instance), statusOk);
  EXPECT_EQ(host.log(), Log({
                            "HostCallback.QueryInterface(serviceAB9D9921)",
                            "HostCallback.QueryInterface(HostAppInfo)",
                            "HostCallback.CreateInstance(createdObjectClass, createdObjectInterface)",
                            "HostCallback.QueryInterface(HostValues)",
                            "HostCallback.QueryInterface(serviceF367FFFF)",
                            "HostCallback.QueryInterface(service3F698780)",
                            "HostCallback.QueryInterface(serviceAC96CF98)",
                            "HostCallback.QueryInterface(serviceF36721D0)",
                            "HostCallback.QueryInterface(serviceD9088161)",
                            "HostCallback.QueryInterface(contextService)",
                            "HostCallback.QueryInterface(serviceAC96CFC0)",
                        }));
  for (int i = 0; i < simulated::serviceCount; ++i) {
    EXPECT_EQ(host.referencesHeld(static_cast<Service>(i)), 1) << simulated::serviceName(static_cast<Service>(i));
  }
  EXPECT_NE(fields().hostValues, nullptr);
  EXPECT_NE(fields().contextService, nullptr);

  host.clearLog();
  destroyScriptingInstance(instance);
  EXPECT_EQ(host.log(), Log({
                            "serviceAB9D9921.Release",
                            "HostAppInfo.Release",
                            "HostValues.Release",
                            "serviceF367FFFF.Release",
                            "service3F698780.Release",
                            "serviceAC96CF98.Release",
                            "serviceF36721D0.Release",
                            "createdObject.Release",
                            "serviceD9088161.Release",
                            "contextService.Release",
                            "serviceAC96CFC0.Release",
                        }));
  EXPECT_EQ(fields().serviceAB9D9921, nullptr);
  EXPECT_EQ(fields().serviceAC96CFC0, nullptr);

  // Every field is none now: a second destroy gives nothing back.
  host.clearLog();
  destroyScriptingInstance(instance);
  EXPECT_THAT(host.log(), IsEmpty());
}

// Creation sets every field to none before it asks for anything, so the
// bytes the host left there are never taken for references: not by Call,
// which releases whatever context it holds, nor by destroy.
TEST_F(InstancesTest, CreateLeavesNoCallContextOnMemoryTheHostDidNotZero) {
  fillFields(0xA5);
  ASSERT_EQ(createScriptingInstance(instance), statusOk);
  EXPECT_EQ(fields().contextObject, nullptr);
  EXPECT_EQ(fields().contextDetail, nullptr);
  destroyScriptingInstance(instance);
}

TEST_F(InstancesTest, DestroyAfterAFailedCreateGivesBackWhatWasTaken) {
  fillFields(0xA5);
  host.leaveOut(Service::serviceD9088161);
  ASSERT_EQ(createScriptingInstance(instance), statusRefused);
  EXPECT_EQ(host.referencesHeld(Service::serviceF36721D0), 1);
  EXPECT_EQ(fields().contextService, nullptr);
  EXPECT_EQ(fields().serviceAC96CFC0, nullptr);

  host.clearLog();
  destroyScriptingInstance(instance);
  EXPECT_EQ(host.log().size(), 8u) << "the eight services taken before the ninth";
}

TEST_F(InstancesTest, DestroyOfAZeroedInstanceNeverCreatedReleasesNothing) {
  destroyScriptingInstance(instance);
  EXPECT_THAT(host.log(), IsEmpty());
}

TEST_F(InstancesTest, ARegistrationInstanceAsksForNothingAndIsAlwaysCreated) {
  for (int i = 0; i < simulated::serviceCount; ++i) host.leaveOut(static_cast<Service>(i));
  EXPECT_EQ(createRegistrationInstance(instance), statusOk);
  destroyRegistrationInstance(instance);
  EXPECT_THAT(host.log(), IsEmpty());
}

}  // namespace
}  // namespace syllabix
