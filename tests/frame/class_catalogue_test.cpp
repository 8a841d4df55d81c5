// The catalogue walk: both classes in order, each followed by its
// interface, the class filter, the visitors that may be missing, and the
// stop that ends the walk with the visitor's answer.
#include "frame/class_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "frame/instances.h"
#include "frame/interface_objects.h"
#include "tests/host/simulated_host.h"

namespace syllabix {
namespace {

using simulated::describeId;
using Visits = std::vector<std::string>;

// The buffer holds exactly "0x", eight digits and the terminating zero, as in "0x01000040".
std::string hex(std::uint32_t number) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(number));
  return text;
}

// The three overloads turn function pointers into names, so a visit can be compared as one line of
// text. A function other than the two expected gives "?", which shows up as a mismatch in the
// visit list.
std::string nameOf(CreateOp create) {
  if (create == createRegistrationInstance) return "createRegistrationInstance";
  if (create == createScriptingInstance) return "createScriptingInstance";
  return "?";
}
std::string nameOf(DestroyOp destroy) {
  if (destroy == destroyRegistrationInstance) return "destroyRegistrationInstance";
  if (destroy == destroyScriptingInstance) return "destroyScriptingInstance";
  return "?";
}
std::string nameOf(InterfaceFactory factory) {
  if (factory == makeRegistrationInterface) return "makeRegistrationInterface";
  if (factory == makeScriptingInterface) return "makeScriptingInterface";
  return "?";
}

// Records every visit; the visit numbered stopAt (from 1) answers stopWith.
struct Walk {
  Visits visits;
  // Left empty, the walk is never stopped and every visit answers 0.
  std::optional<std::size_t> stopAt;
  std::int32_t stopWith = 0;

  // Has to be called after the visit is recorded, because the size of the list then serves as the
  // visit's number. With stopAt 3, the third visit finds three entries and answers stopWith; the
  // first two answer 0.
  std::int32_t answer() { return stopAt && visits.size() == *stopAt ? stopWith : 0; }
};

// The walk hands userData through untouched, and it must point to a Walk. The line written here
// has to match the expected class texts below word for word, single spaces included.
std::int32_t visitClass(const HostId& classId, std::uint32_t version, std::uint32_t instanceSize, CreateOp create,
                        DestroyOp destroy, void* userData) {
  auto& walk = *static_cast<Walk*>(userData);
  walk.visits.push_back("class " + describeId(classId) + " " + hex(version) + " " + std::to_string(instanceSize) +
                        " " + nameOf(create) + " " + nameOf(destroy));
  return walk.answer();
}

// An interface visit is also given the id and version of its class, so the recorded line shows
// which class it was reported under.
std::int32_t visitInterface(const HostId& classId, std::uint32_t version, const HostId& interfaceId,
                            std::uint32_t interfaceVersion, InterfaceFactory factory, void* userData) {
  auto& walk = *static_cast<Walk*>(userData);
  walk.visits.push_back("interface " + describeId(classId) + " " + hex(version) + " " + describeId(interfaceId) +
                        " " + hex(interfaceVersion) + " " + nameOf(factory));
  return walk.answer();
}

// The size comes from the constant the catalogue should report, so a change to the instance's
// fields needs no edit here.
const std::string registrationClass = "class RegistrationClass 0x01000040 " +
                                      std::to_string(registrationInstanceSize) +
                                      " createRegistrationInstance destroyRegistrationInstance";
const std::string registrationInterface =
    "interface RegistrationClass 0x01000040 RegistrationInterface 0x01000040 makeRegistrationInterface";
const std::string scriptingClass = "class ScriptingClass 0x01000040 " + std::to_string(scriptingInstanceSize) +
                                   " createScriptingInstance destroyScriptingInstance";
const std::string scriptingInterface =
    "interface ScriptingClass 0x01000040 ScriptingInterface 0x01000040 makeScriptingInterface";

// Differs from the registration class's id only in its last byte, 0x31 in place of 0x30, so a
// filter that compared fewer than all sixteen bytes would let that class through.
const HostId unknownClassId = hostId(0x2C5B1AB4, 0x0201, 0x40EB, 0xA643, 0x7A28ABB79D31);

// One walk and what it should give. A null classFilter admits both classes, and a visitor whose
// flag is false is passed as null. The visits are listed in order and include the one that stops
// the walk.
struct WalkCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const HostId* classFilter;
  bool classVisitor;
  bool interfaceVisitor;
  std::optional<std::size_t> stopAt;
  Visits visits;
  std::int32_t result;
};

class CatalogueWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CatalogueWalk, VisitsAndResult) {
  const WalkCase& c = GetParam();
  // Every case carries the answer 7, even those that never stop, so an expected result of 0 also
  // shows that the 7 comes back only when a visitor gave it.
  Walk walk{{}, c.stopAt, 7};
  const std::int32_t result = enumerateCatalogue(c.classFilter, c.classVisitor ? visitClass : nullptr,
                                                 c.interfaceVisitor ? visitInterface : nullptr, &walk);
  // The whole list is compared, so a visit after the stop, a missing one or a swapped pair all
  // fail.
  EXPECT_EQ(walk.visits, c.visits);
  EXPECT_EQ(result, c.result);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueWalk, ::testing::Values(
    WalkCase{"everything", nullptr, true, true, {},
             {registrationClass, registrationInterface, scriptingClass, scriptingInterface}, 0},
    WalkCase{"classes_only", nullptr, true, false, {}, {registrationClass, scriptingClass}, 0},
    WalkCase{"interfaces_only", nullptr, false, true, {}, {registrationInterface, scriptingInterface}, 0},
    WalkCase{"no_visitor", nullptr, false, false, {}, {}, 0},
    WalkCase{"filtered_to_the_scripting_class", &scriptingClassId, true, true, {},
             {scriptingClass, scriptingInterface}, 0},
    WalkCase{"filtered_to_the_registration_class", &registrationClassId, true, true, {},
             {registrationClass, registrationInterface}, 0},
    WalkCase{"filtered_to_an_unknown_class", &unknownClassId, true, true, {}, {}, 0},
    WalkCase{"an_interface_id_is_no_class_filter", &registrationInterfaceId, true, true, {}, {}, 0},
    WalkCase{"stopped_by_a_class_visitor", nullptr, true, true, 3,
             {registrationClass, registrationInterface, scriptingClass}, 7},
    WalkCase{"stopped_by_an_interface_visitor", nullptr, true, true, 2,
             {registrationClass, registrationInterface}, 7}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace syllabix
