// The ids in the Windows memory layout. The record offsets and operation
// positions are pinned by static checks in the headers themselves; this
// file includes them so that every build compiles those checks.
#include "frame/host_ids.h"

#include <gtest/gtest.h>

#include "frame/host_services.h"
#include "frame/interface_object.h"
#include "frame/scripting_instance.h"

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
  EXPECT_NE(fifthServiceId, eighthServiceId);
  HostId lastByte = scriptingInterfaceId;
  lastByte.bytes[15] ^= 1;
  EXPECT_NE(lastByte, scriptingInterfaceId);
}

}  // namespace
}  // namespace syllabix
