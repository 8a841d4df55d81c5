// The module as a host meets it: the built shared library is loaded with
// dlopen and reached through its exports alone, with the simulated host.
// The journey of tests/host/module_journey.cpp runs first; then the listing
// byte for byte, and tables of the failure edges: unknown and crossed ids,
// a service missing at each step of creation, refusing allocators, and the
// counts AddRef and Release answer. The module's state (liveObjectCount,
// leftMin, rightMin) is its own and seen only through its exports.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/module_exports.h"
#include "tests/host/module_journey.h"
#include "tests/host/simulated_host.h"

namespace syllabix {
namespace {

using ::testing::IsEmpty;
using simulated::Service;
using simulated::SimulatedHost;
using Log = std::vector<std::string>;

// The loaded module, once for the whole program, as a host keeps it.
struct LoadedModule {
  void* handle = nullptr;
  simulated::ModuleEntryPoints exports{};
  InstallMessageSinkFn installMessageSink = nullptr;
  std::string problem;

  template <typename Function>
  void find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr) problem += std::string("no export ") + name + "; ";
  }

  LoadedModule() {
    handle = dlopen(SYLLABIX_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      problem = std::string("dlopen: ") + dlerror();
      return;
    }
    find(exports.getClassForm, "DllGetClassForm");
    find(exports.getClassInfo, "DllGetClassInfo");
    find(exports.getInterface, "DllGetInterface");
    find(exports.getClassObject, "DllGetClassObject");
    find(exports.canUnloadNow, "DllCanUnloadNow");
    find(installMessageSink, installMessageSinkExport);
  }
};

const LoadedModule& loadedModule() {
  static const LoadedModule module;
  return module;
}

// The module's messages, through its test hook.
class ModuleMessages : public simulated::MessageWatch {
 public:
  explicit ModuleMessages(InstallMessageSinkFn install) : install_(install) { install_(record, this); }
  ~ModuleMessages() override { install_(nullptr, nullptr); }
  void clear() override { messages_.clear(); }
  std::vector<std::string> messages() override { return messages_; }

 private:
  static void record(const char* text, void* context) {
    static_cast<ModuleMessages*>(context)->messages_.emplace_back(text);
  }
  InstallMessageSinkFn install_;
  std::vector<std::string> messages_;
};

class ModuleExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(loadedModule().problem, "") << SYLLABIX_MODULE_FILE; }

  // No interface object outlives its test, and the host gets everything back.
  void TearDown() override {
    if (!loadedModule().problem.empty()) return;
    EXPECT_EQ(module.canUnloadNow(), statusOk);
    for (InstanceHeader* instance : instances_) host.deleteInstance(instance);
    EXPECT_THAT(host.problems(), IsEmpty());
  }

  InstanceHeader* newInstance(std::uint32_t size) {
    instances_.push_back(host.newInstance(size));
    return instances_.back();
  }

  // A scripting instance made with the form the module reports.
  InstanceHeader* newScriptingInstance(HostStatus expectedCreate = statusOk) {
    std::uint32_t size = 0;
    CreateOp create = nullptr;
    DestroyOp destroy = nullptr;
    EXPECT_EQ(module.getClassForm(&scriptingClassId, &size, &create, &destroy), statusOk);
    InstanceHeader* instance = newInstance(size);
    EXPECT_EQ(create(instance), expectedCreate);
    destroy_ = destroy;
    return instance;
  }
  void destroyScripting(InstanceHeader* instance) { destroy_(instance); }

  const simulated::ModuleEntryPoints& module = loadedModule().exports;
  SimulatedHost host;

 private:
  std::vector<InstanceHeader*> instances_;
  DestroyOp destroy_ = nullptr;
};

TEST_F(ModuleExportsTest, TheHostsJourneyHolds) {
  ModuleMessages messages(loadedModule().installMessageSink);
  // A folder of this process's own: the test's run under memcheck may run
  // at the same time, and writes the same files.
  const std::filesystem::path directory =
      std::filesystem::path(SYLLABIX_BINARY_DIR) / ("module-journey-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string fifo = (directory / "journey-fifo").string();
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  EXPECT_THAT(simulated::runModuleJourney(module, messages, directory.string(), {directory.string(), "/dev/zero", fifo}),
              IsEmpty());
  std::filesystem::remove_all(directory);
}

// --- The listing ----------------------------------------------------------------

// The 200 bytes of the listing, written out by hand from the ids in their
// registry form: the first group as a 32-bit little-endian number, the
// second and third as 16-bit little-endian numbers, the last eight bytes as
// written; the versions as 32-bit little-endian numbers.
// clang-format off
const std::uint8_t expectedListing[200] = {
    // RegistrationClass {2C5B1AB4-0201-40EB-A643-7A28ABB79D30}, 0x01000040,
    // class factory {00000001-0000-0000-C000-000000000046}, 1
    0xB4, 0x1A, 0x5B, 0x2C, 0x01, 0x02, 0xEB, 0x40, 0xA6, 0x43, 0x7A, 0x28, 0xAB, 0xB7, 0x9D, 0x30,
    0x40, 0x00, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46,
    0x01, 0x00, 0x00, 0x00,
    // RegistrationClass, 0x01000040, RegistrationInterface {AC3E7803-0002-8FE5-0000-080007160DC3}, 0x01000040
    0xB4, 0x1A, 0x5B, 0x2C, 0x01, 0x02, 0xEB, 0x40, 0xA6, 0x43, 0x7A, 0x28, 0xAB, 0xB7, 0x9D, 0x30,
    0x40, 0x00, 0x00, 0x01,
    0x03, 0x78, 0x3E, 0xAC, 0x02, 0x00, 0xE5, 0x8F, 0x00, 0x00, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3,
    0x40, 0x00, 0x00, 0x01,
    // ScriptingClass {8BDD401E-C008-4E48-99D9-55D42354141D}, 0x01000040, class factory, 1
    0x1E, 0x40, 0xDD, 0x8B, 0x08, 0xC0, 0x48, 0x4E, 0x99, 0xD9, 0x55, 0xD4, 0x23, 0x54, 0x14, 0x1D,
    0x40, 0x00, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46,
    0x01, 0x00, 0x00, 0x00,
    // ScriptingClass, 0x01000040, ScriptingInterface {AC401FB6-0001-F9B0-0000-0800072C6326}, 0x01000040
    0x1E, 0x40, 0xDD, 0x8B, 0x08, 0xC0, 0x48, 0x4E, 0x99, 0xD9, 0x55, 0xD4, 0x23, 0x54, 0x14, 0x1D,
    0x40, 0x00, 0x00, 0x01,
    0xB6, 0x1F, 0x40, 0xAC, 0x01, 0x00, 0xB0, 0xF9, 0x00, 0x00, 0x08, 0x00, 0x07, 0x2C, 0x63, 0x26,
    0x40, 0x00, 0x00, 0x01,
    // the terminator: all zero
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

TEST_F(ModuleExportsTest, TheListingByteForByte) {
  ClassInfoEntry* listing = nullptr;
  ASSERT_EQ(module.getClassInfo(host.allocator(), &listing), statusOk);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(host.log(), Log({"HostAllocator.Allocate(200)"}));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(listing);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(bytes[i], expectedListing[i]) << "byte " << i << " (record " << i / 40 + 1 << ", byte " << i % 40
                                            << ")";
  }
  host.allocator()->ops->free(host.allocator(), listing);
}

// --- Unknown and crossed ids ------------------------------------------------------

const HostId unknownId = hostId(0x8BDD401E, 0xC008, 0x4E48, 0x99D9, 0x55D42354141E);

struct FormCase {
  const char* name;
  const HostId* classId;
  HostStatus status;
  std::uint32_t instanceSize;  // 0: the out places keep what they held
};

class ClassForms : public ModuleExportsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ClassForms, StatusAndForm) {
  const FormCase& c = GetParam();
  std::uint32_t size = 0xDEADu;
  auto create = reinterpret_cast<CreateOp>(&size);
  auto destroy = reinterpret_cast<DestroyOp>(&size);
  EXPECT_EQ(module.getClassForm(c.classId, &size, &create, &destroy), c.status);
  if (c.instanceSize == 0) {
    EXPECT_EQ(size, 0xDEADu);
    EXPECT_EQ(create, reinterpret_cast<CreateOp>(&size));
    EXPECT_EQ(destroy, reinterpret_cast<DestroyOp>(&size));
    return;
  }
  EXPECT_EQ(size, c.instanceSize);
  // The form is usable: an instance of that size is made and destroyed.
  InstanceHeader* instance = newInstance(size);
  EXPECT_EQ(create(instance), statusOk);
  destroy(instance);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Exports, ClassForms, ::testing::Values(
    FormCase{"RegistrationClass", &registrationClassId, statusOk, registrationInstanceSize},
    FormCase{"ScriptingClass", &scriptingClassId, statusOk, scriptingInstanceSize},
    FormCase{"no_class_id_gives_the_first_class", nullptr, statusOk, registrationInstanceSize},
    FormCase{"unknown_class", &unknownId, statusNoSuchClass, 0},
    FormCase{"an_interface_id", &scriptingInterfaceId, statusNoSuchClass, 0}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });
// clang-format on

struct InterfaceCase {
  const char* name;
  const HostId* classId;
  const HostId* interfaceId;
  HostStatus status;
  const HostId* madeFor;  // the interface of the object made; none when refused
};

class Interfaces : public ModuleExportsTest, public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(Interfaces, StatusAndObject) {
  const InterfaceCase& c = GetParam();
  InstanceHeader* instance = newScriptingInstance();
  host.clearLog();
  InterfaceObject unwritten{};
  InterfaceObject* object = &unwritten;
  EXPECT_EQ(module.getInterface(instance, c.classId, c.interfaceId, &object), c.status);
  if (c.madeFor == nullptr) {
    EXPECT_EQ(object, &unwritten) << "the out place is written";
    EXPECT_EQ(module.canUnloadNow(), statusOk);
    EXPECT_THAT(host.log(), IsEmpty());
  } else {
    ASSERT_NE(object, &unwritten);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->owner, instance);
    EXPECT_EQ(module.canUnloadNow(), statusBusy);
    // The kind shows in what position 4 does: Register files two entries,
    // Call fetches the call context.
    host.clearLog();
    if (*c.madeFor == registrationInterfaceId) {
      int handle = 0;
      EXPECT_EQ(object->ops.registration->registerClass(object, host.registryCache(), &handle), statusOk);
      EXPECT_EQ(host.registryEntries().size(), 2u);
      EXPECT_EQ(object->ops.registration->release(object), 0u);
    } else {
      simulated::SimulatedCall call(host, 0, {});
      EXPECT_EQ(object->ops.scripting->call(object, &call.record), statusOk);
      EXPECT_THAT(host.log(), ::testing::Contains("contextService.FetchContextObject"));
      EXPECT_EQ(object->ops.scripting->release(object), 0u);
    }
  }
  destroyScripting(instance);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Exports, Interfaces, ::testing::Values(
    InterfaceCase{"registration", &registrationClassId, &registrationInterfaceId, statusOk, &registrationInterfaceId},
    InterfaceCase{"scripting", &scriptingClassId, &scriptingInterfaceId, statusOk, &scriptingInterfaceId},
    InterfaceCase{"registration_without_class_id", nullptr, &registrationInterfaceId, statusOk,
                  &registrationInterfaceId},
    InterfaceCase{"scripting_without_class_id", nullptr, &scriptingInterfaceId, statusOk, &scriptingInterfaceId},
    InterfaceCase{"registration_class_scripting_interface", &registrationClassId, &scriptingInterfaceId,
                  statusRefused, nullptr},
    InterfaceCase{"scripting_class_registration_interface", &scriptingClassId, &registrationInterfaceId,
                  statusRefused, nullptr},
    InterfaceCase{"unknown_class", &unknownId, &scriptingInterfaceId, statusRefused, nullptr},
    InterfaceCase{"unknown_interface", &scriptingClassId, &unknownId, statusRefused, nullptr},
    InterfaceCase{"a_class_id_for_the_interface", nullptr, &scriptingClassId, statusRefused, nullptr},
    InterfaceCase{"no_interface_id", &scriptingClassId, nullptr, statusRefused, nullptr}),
    [](const ::testing::TestParamInfo<InterfaceCase>& info) { return std::string(info.param.name); });
// clang-format on

// --- A service missing at each step of creation -------------------------------------

struct MissingServiceCase {
  Service service;
  HostStatus status;
  std::size_t requests;  // made of the HostCallback
};

class MissingService : public ModuleExportsTest, public ::testing::WithParamInterface<MissingServiceCase> {};

TEST_P(MissingService, CreateAnswersAndDestroyGivesBackWhatWasTaken) {
  const MissingServiceCase& c = GetParam();
  host.leaveOut(c.service);
  InstanceHeader* instance = newScriptingInstance(c.status);
  std::size_t requests = 0;
  for (const std::string& entry : host.log()) requests += entry.rfind("HostCallback.", 0) == 0 ? 1 : 0;
  EXPECT_EQ(requests, c.requests);
  destroyScripting(instance);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Exports, MissingService, ::testing::Values(
    MissingServiceCase{Service::firstService, statusRefused, 11},
    MissingServiceCase{Service::hostAppInfo, statusRefused, 11},
    MissingServiceCase{Service::createdObject, statusRefused, 11},
    MissingServiceCase{Service::hostValues, statusRefused, 11},
    MissingServiceCase{Service::fifthService, statusRefused, 11},
    MissingServiceCase{Service::sixthService, statusRefused, 11},
    MissingServiceCase{Service::seventhService, statusRefused, 11},
    MissingServiceCase{Service::eighthService, statusOk, 11},
    MissingServiceCase{Service::ninthService, statusRefused, 9},
    MissingServiceCase{Service::contextService, statusRefused, 11},
    MissingServiceCase{Service::lastService, statusRefused, 11}),
    [](const ::testing::TestParamInfo<MissingServiceCase>& info) {
      return std::string(simulated::serviceName(info.param.service));
    });
// clang-format on

// A host whose callback answers success without a reference is missing the
// service all the same.
TEST_F(ModuleExportsTest, SuccessWithoutAReferenceIsAMissingService) {
  host.leaveOut(Service::contextService, statusOk);
  destroyScripting(newScriptingInstance(statusRefused));
}

// --- Refusing allocators -------------------------------------------------------------

TEST_F(ModuleExportsTest, ARefusingAllocatorGetsNoListingAndNoInterfaceObject) {
  host.refuseAllocations(true);
  ClassInfoEntry unwritten{};
  ClassInfoEntry* listing = &unwritten;
  EXPECT_EQ(module.getClassInfo(host.allocator(), &listing), statusOutOfMemory);
  EXPECT_EQ(listing, nullptr);
  EXPECT_EQ(host.log(), Log({"HostAllocator.Allocate(200)"}));

  for (const HostId* classId : {&registrationClassId, &scriptingClassId}) {
    const HostId& interfaceId = *classId == registrationClassId ? registrationInterfaceId : scriptingInterfaceId;
    InstanceHeader* instance = newInstance(scriptingInstanceSize);
    host.clearLog();
    InterfaceObject unused{};
    InterfaceObject* object = &unused;
    EXPECT_EQ(module.getInterface(instance, classId, &interfaceId, &object), statusOutOfMemory);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(host.log(), Log({"HostAllocator.Allocate(" + std::to_string(sizeof(InterfaceObject)) + ")"}))
        << "no reference on the instance is taken";
    EXPECT_EQ(module.canUnloadNow(), statusOk);
  }
}

// --- The counts the host sees -----------------------------------------------------------

TEST_F(ModuleExportsTest, AddRefAndReleaseAnswerTheNewCountAndTheLastReleaseFrees) {
  InstanceHeader* instance = newScriptingInstance();
  InterfaceObject* object = nullptr;
  ASSERT_EQ(module.getInterface(instance, &scriptingClassId, &scriptingInterfaceId, &object), statusOk);
  const ScriptingInterfaceOps& ops = *object->ops.scripting;
  EXPECT_EQ(module.canUnloadNow(), statusBusy);
  EXPECT_EQ(ops.addRef(object), 2u);
  EXPECT_EQ(ops.addRef(object), 3u);
  EXPECT_EQ(ops.release(object), 2u);
  EXPECT_EQ(ops.release(object), 1u);
  EXPECT_EQ(module.canUnloadNow(), statusBusy);
  EXPECT_EQ(host.liveBlocks(), 1u);
  EXPECT_EQ(ops.release(object), 0u);
  EXPECT_EQ(host.liveBlocks(), 0u);
  EXPECT_EQ(module.canUnloadNow(), statusOk);
  destroyScripting(instance);
}

TEST_F(ModuleExportsTest, DllCanUnloadNowCountsInterfaceObjectsAcrossInstances) {
  InstanceHeader* first = newScriptingInstance();
  InstanceHeader* second = newScriptingInstance();
  EXPECT_EQ(module.canUnloadNow(), statusOk) << "instances do not count";
  InterfaceObject* registrar = nullptr;
  InterfaceObject* scripting = nullptr;
  ASSERT_EQ(module.getInterface(first, nullptr, &registrationInterfaceId, &registrar), statusOk);
  ASSERT_EQ(module.getInterface(second, nullptr, &scriptingInterfaceId, &scripting), statusOk);
  EXPECT_EQ(registrar->ops.registration->release(registrar), 0u);
  EXPECT_EQ(module.canUnloadNow(), statusBusy);
  EXPECT_EQ(scripting->ops.scripting->release(scripting), 0u);
  EXPECT_EQ(module.canUnloadNow(), statusOk);
  destroyScripting(first);
  destroyScripting(second);
}

}  // namespace
}  // namespace syllabix
