// Class and interface ids: 16-byte GUIDs in the Windows memory layout. The
// first group is a 32-bit little-endian number, the second and third 16-bit
// little-endian numbers, the last eight bytes come as written. Each id below
// is written the way its registry form {8-4-4-4-12} reads.
#pragma once

#include <cstdint>

namespace syllabix {

struct HostId {
  std::uint8_t bytes[16];
  friend constexpr bool operator==(const HostId&, const HostId&) = default;
};

// hostId(0x8BDD401E, 0xC008, 0x4E48, 0x99D9, 0x55D42354141D) is
// {8BDD401E-C008-4E48-99D9-55D42354141D}.
constexpr HostId hostId(std::uint32_t group1, std::uint16_t group2, std::uint16_t group3,
                        std::uint16_t group4, std::uint64_t group5) {
  HostId id{};
  for (int i = 0; i < 4; ++i) id.bytes[i] = static_cast<std::uint8_t>(group1 >> (8 * i));
  for (int i = 0; i < 2; ++i) id.bytes[4 + i] = static_cast<std::uint8_t>(group2 >> (8 * i));
  for (int i = 0; i < 2; ++i) id.bytes[6 + i] = static_cast<std::uint8_t>(group3 >> (8 * i));
  id.bytes[8] = static_cast<std::uint8_t>(group4 >> 8);
  id.bytes[9] = static_cast<std::uint8_t>(group4);
  for (int i = 0; i < 6; ++i) id.bytes[10 + i] = static_cast<std::uint8_t>(group5 >> (8 * (5 - i)));
  return id;
}

// The module's classes and their interfaces.
inline constexpr HostId registrationClassId = hostId(0x2C5B1AB4, 0x0201, 0x40EB, 0xA643, 0x7A28ABB79D30);
inline constexpr HostId registrationInterfaceId = hostId(0xAC3E7803, 0x0002, 0x8FE5, 0x0000, 0x080007160DC3);
inline constexpr HostId scriptingClassId = hostId(0x8BDD401E, 0xC008, 0x4E48, 0x99D9, 0x55D42354141D);
inline constexpr HostId scriptingInterfaceId = hostId(0xAC401FB6, 0x0001, 0xF9B0, 0x0000, 0x0800072C6326);

// The Component Object Model's class-factory interface, named in the class listing.
inline constexpr HostId classFactoryInterfaceId = hostId(0x00000001, 0x0000, 0x0000, 0xC000, 0x000000000046);

// The host services a scripting instance takes at creation, in the order it
// takes them. The created object comes from CreateInstance, not QueryInterface.
inline constexpr HostId serviceAB9D9921Id = hostId(0xAB9D9921, 0x7F02, 0x2F99, 0x487F, 0x080007160DC3);
inline constexpr HostId hostAppInfoId = hostId(0xACC7E2B8, 0x000A, 0xB4D0, 0x0000, 0x080007160DC3);
inline constexpr HostId createdObjectClassId = hostId(0xD394EB1A, 0x78EC, 0x11D0, 0x9037, 0x00059A20195A);
inline constexpr HostId createdObjectInterfaceId = hostId(0xA7EBAA8A, 0x78EC, 0x11D0, 0x9037, 0x00059A20195A);
inline constexpr HostId hostValuesId = hostId(0x151A5780, 0x32BD, 0x11D0, 0x8151, 0x00AA005F3C08);
inline constexpr HostId serviceF367FFFFId = hostId(0xF367FFFF, 0x11E7, 0x11D2, 0x9D18, 0x00104B2797F3);
inline constexpr HostId service3F698780Id = hostId(0x3F698780, 0x32BE, 0x11D0, 0x8151, 0x00AA005F3C08);
inline constexpr HostId serviceAC96CF98Id = hostId(0xAC96CF98, 0x0045, 0x5C0B, 0x0000, 0x0040105023FB);
inline constexpr HostId serviceF36721D0Id = hostId(0xF36721D0, 0x11E7, 0x11D2, 0x9D18, 0x00104B2797F3);
inline constexpr HostId serviceD9088161Id = hostId(0xD9088161, 0x32BF, 0x11D0, 0x8151, 0x00AA005F3C08);
inline constexpr HostId contextServiceId = hostId(0xAC401B78, 0x0000, 0xFA7D, 0x0000, 0x0800072C6326);
inline constexpr HostId serviceAC96CFC0Id = hostId(0xAC96CFC0, 0x0045, 0x6597, 0x0000, 0x0040105023FB);

// The registry entry that carries the option XtraLoadControlOptions.
inline constexpr HostId loadControlEntryId = hostId(0x70D7CCF4, 0x615F, 0x11CF, 0xB48D, 0x080007160DC3);

}  // namespace syllabix
