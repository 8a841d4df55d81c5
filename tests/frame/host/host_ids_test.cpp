// The ids in the Windows memory layout. The record offsets and operation
// positions are pinned by static checks in the headers themselves; this
// file includes them so that every build compiles those checks.
#include "frame/host/host_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/host/host_services.h"
#include "frame/host/interface_object.h"
#include "frame/host/scripting_instance.h"

namespace syllabix {
namespace {

TEST(HostIds, GroupsAreLittleEndianAndTheLastEightBytesAsWritten) {
  // {8BDD401E-C008-4E48-99D9-55D42354141D}
  const std::uint8_t expected[16] = {0x1E, 0x40, 0xDD, 0x8B, 0x08, 0xC0, 0x48, 0x4E,
                                     0x99, 0xD9, 0x55, 0xD4, 0x23, 0x54, 0x14, 0x1D};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(scriptingClassId.bytes[i], expected[i]) << "byte " << i;

  // {00000001-0000-0000-C000-000000000046}
  const std::uint8_t classFactory[16] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(classFactoryInterfaceId.bytes[i], classFactory[i]) << "byte " << i;
}

TEST(HostIds, EqualOnlyWhenAllSixteenBytesAre) {
  // The two created-object ids differ in their first group alone, and the
  // fifth and eighth services in their first two.
  EXPECT_EQ(hostValuesId, hostId(0x151A5780, 0x32BD, 0x11D0, 0x8151, 0x00AA005F3C08));
  EXPECT_NE(createdObjectClassId, createdObjectInterfaceId);
  EXPECT_NE(serviceF367FFFFId, serviceF36721D0Id);
  HostId lastByte = scriptingInterfaceId;
  lastByte.bytes[15] ^= 1;
  EXPECT_NE(lastByte, scriptingInterfaceId);
}

// The 16 bytes of an id written in registry form, read here digit by digit
// rather than through hostId: the first three groups little-endian, the
// last eight bytes as written.
HostId fromRegistryForm(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != '{' && c != '}' && c != '-') digits += c;
  }
  EXPECT_EQ(digits.size(), 32u) << text;
  HostId id{};
  auto byteAt = [&](std::size_t k) { return static_cast<std::uint8_t>(std::stoul(digits.substr(2 * k, 2), nullptr, 16)); };
  const std::size_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < 16 && digits.size() == 32; ++i) id.bytes[i] = byteAt(order[i]);
  return id;
}

struct WrittenId {
  const char* name;
  const HostId& id;
  const char* registryForm;  // as the host's documentation writes it
};

TEST(HostIds, EveryIdHasTheBytesOfItsRegistryForm) {
  const WrittenId ids[] = {
      {"RegistrationClass", registrationClassId, "{2C5B1AB4-0201-40EB-A643-7A28ABB79D30}"},
      {"RegistrationInterface", registrationInterfaceId, "{AC3E7803-0002-8FE5-0000-080007160DC3}"},
      {"ScriptingClass", scriptingClassId, "{8BDD401E-C008-4E48-99D9-55D42354141D}"},
      {"ScriptingInterface", scriptingInterfaceId, "{AC401FB6-0001-F9B0-0000-0800072C6326}"},
      {"class factory", classFactoryInterfaceId, "{00000001-0000-0000-C000-000000000046}"},
      {"first service", serviceAB9D9921Id, "{AB9D9921-7F02-2F99-487F-080007160DC3}"},
      {"HostAppInfo", hostAppInfoId, "{ACC7E2B8-000A-B4D0-0000-080007160DC3}"},
      {"created object class", createdObjectClassId, "{D394EB1A-78EC-11D0-9037-00059A20195A}"},
      {"created object interface", createdObjectInterfaceId, "{A7EBAA8A-78EC-11D0-9037-00059A20195A}"},
      {"HostValues", hostValuesId, "{151A5780-32BD-11D0-8151-00AA005F3C08}"},
      {"fifth service", serviceF367FFFFId, "{F367FFFF-11E7-11D2-9D18-00104B2797F3}"},
      {"sixth service", service3F698780Id, "{3F698780-32BE-11D0-8151-00AA005F3C08}"},
      {"seventh service", serviceAC96CF98Id, "{AC96CF98-0045-5C0B-0000-0040105023FB}"},
      {"eighth service", serviceF36721D0Id, "{F36721D0-11E7-11D2-9D18-00104B2797F3}"},
      {"ninth service", serviceD9088161Id, "{D9088161-32BF-11D0-8151-00AA005F3C08}"},
      {"contextService", contextServiceId, "{AC401B78-0000-FA7D-0000-0800072C6326}"},
      {"last service", serviceAC96CFC0Id, "{AC96CFC0-0045-6597-0000-0040105023FB}"},
      {"XtraLoadControlOptions entry", loadControlEntryId, "{70D7CCF4-615F-11CF-B48D-080007160DC3}"},
  };
  for (const WrittenId& written : ids) {
    EXPECT_EQ(written.id, fromRegistryForm(written.registryForm)) << written.name << " " << written.registryForm;
  }
}

}  // namespace
}  // namespace syllabix
