// Interface objects of both kinds against the simulated host: the calls on
// the owner and the allocator when an object is made, moved and freed, in
// their order; liveObjectCount; the operation tables; QueryInterface handed
// to the owner. Refusing allocators and the counts as the host sees them
// are covered through the exports, in module_exports_test.
#include "frame/interface_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/class_catalogue.h"
#include "frame/frame_state.h"
#include "scripting/hyphenate_method.h"
#include "scripting/registration.h"
#include "tests/host/simulated_host.h"

namespace syllabix {
namespace {

using ::testing::IsEmpty;
using simulated::SimulatedHost;
using Log = std::vector<std::string>;

// One row of the suite. The factory decides which kind of object is made, instanceSize how much
// memory its owner gets, and name becomes the suffix of the test's name, so it must be unique and
// hold only letters and digits.
struct Kind {
  const char* name;
  InterfaceFactory factory;
  std::uint32_t instanceSize;
};

class InterfaceObjectsTest : public ::testing::TestWithParam<Kind> {
 protected:
  // Problems are read after the instance is given back, so whatever is still listed was left
  // behind by the test.
  void TearDown() override {
    host.deleteInstance(instance);
    EXPECT_THAT(host.problems(), IsEmpty());
  }

  // EXPECT_EQ is used because a fatal assertion needs a function that returns void. Callers
  // therefore have to check the result for null before they use it.
  InterfaceObject* make() {
    InterfaceObject* object = nullptr;
    EXPECT_EQ(GetParam().factory(instance, &object), statusOk);
    return object;
  }

  SimulatedHost host;
  // Made by the host above, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  InstanceHeader* instance = host.newInstance(GetParam().instanceSize);
};

// The size changes with the width of a pointer, so the expected log text is built from sizeof and
// not written out.
const std::string allocateObject = "HostAllocator.Allocate(" + std::to_string(sizeof(InterfaceObject)) + ")";
const std::string freeObject = "HostAllocator.Free(" + std::to_string(sizeof(InterfaceObject)) + ")";

TEST_P(InterfaceObjectsTest, OwnerReferencesAndBlockFromMakingToTheLastRelease) {
  // The counter is shared by the whole test program, so the test compares against its value at the
  // start and not against zero.
  const std::int32_t liveBefore = liveObjectCount;
  InterfaceObject* object = make();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(host.log(), Log({allocateObject, "instance 1.AddRef", "instance 1.AddRef"}));
  EXPECT_EQ(object->owner, instance);
  EXPECT_EQ(object->refCount, 1u);
  EXPECT_EQ(host.liveBlocks(), 1u);
  EXPECT_EQ(liveObjectCount, liveBefore + 1);

  host.clearLog();
  EXPECT_EQ(interfaceAddRef(object), 2u);
  EXPECT_EQ(host.log(), Log({"instance 1.AddRef"}));

  host.clearLog();
  EXPECT_EQ(interfaceRelease(object), 1u);
  EXPECT_EQ(host.log(), Log({"instance 1.Release"}));
  EXPECT_EQ(liveObjectCount, liveBefore + 1);

  // Three references were taken on the owner, two at the making and one by interfaceAddRef; one
  // went back above and two go here. Free is logged before both, so the owner pointer has to be
  // read out of the object before its block is gone.
  host.clearLog();
  EXPECT_EQ(interfaceRelease(object), 0u);
  EXPECT_EQ(host.log(), Log({freeObject, "instance 1.Release", "instance 1.Release"}));
  EXPECT_EQ(host.liveBlocks(), 0u);
  EXPECT_EQ(liveObjectCount, liveBefore);
}

TEST_P(InterfaceObjectsTest, QueryInterfaceAnswersAsTheOwnerDoes) {
  InterfaceObject* object = make();
  ASSERT_NE(object, nullptr);
  int someService = 0;
  struct Answer {
    HostStatus status;
    void* reference;
  };
  // The last answer pairs a failing status with a reference, which shows that neither is derived
  // from the other.
  for (const Answer answer : {Answer{statusOk, &someService}, Answer{statusRefused, nullptr},
                              Answer{0x80040123, &someService}}) {
    host.answerInstanceQueries(answer.status, answer.reference);
    host.clearLog();
    // Starts as a non-null address, so the null of the refusing answer can only come from a write.
    void* reference = &object;
    EXPECT_EQ(interfaceQueryInterface(object, &hostValuesId, &reference), answer.status);
    EXPECT_EQ(reference, answer.reference);
    EXPECT_EQ(host.log(), Log({"instance 1.QueryInterface(HostValues)"}));
  }
  interfaceRelease(object);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, InterfaceObjectsTest,
                         ::testing::Values(Kind{"RegistrationInterface", makeRegistrationInterface,
                                                registrationInstanceSize},
                                           Kind{"ScriptingInterface", makeScriptingInterface,
                                                scriptingInstanceSize}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST(InterfaceOperationTables, EachKindHasItsOwnOperationsAfterTheSharedThree) {
  SimulatedHost host;
  // One instance owns both objects, which must be released before it is deleted.
  InstanceHeader* instance = host.newInstance(scriptingInstanceSize);
  InterfaceObject* registrar = nullptr;
  InterfaceObject* scripting = nullptr;
  ASSERT_EQ(makeRegistrationInterface(instance, &registrar), statusOk);
  ASSERT_EQ(makeScriptingInterface(instance, &scripting), statusOk);

  const RegistrationInterfaceOps& registration = *registrar->ops.registration;
  EXPECT_EQ(registration.queryInterface, interfaceQueryInterface);
  EXPECT_EQ(registration.addRef, interfaceAddRef);
  EXPECT_EQ(registration.release, interfaceRelease);
  EXPECT_EQ(registration.registerClass, Register);

  const ScriptingInterfaceOps& calls = *scripting->ops.scripting;
  EXPECT_EQ(calls.queryInterface, interfaceQueryInterface);
  EXPECT_EQ(calls.addRef, interfaceAddRef);
  EXPECT_EQ(calls.release, interfaceRelease);
  EXPECT_EQ(calls.call, Call);
  EXPECT_EQ(calls.hyphenate, Hyphenate);

  interfaceRelease(registrar);
  interfaceRelease(scripting);
  host.deleteInstance(instance);
  EXPECT_THAT(host.problems(), IsEmpty());
}

}  // namespace
}  // namespace syllabix
