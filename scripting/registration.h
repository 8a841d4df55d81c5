// Register, operation 4 of the RegistrationInterface: checks that the host
// is Director, then files two entries for the scripting class in the host's
// registration cache, the option XtraLoadControlOptions = 3 and the message
// table. Keeps nothing between calls; lets no exception out.
#pragma once

#include <cstddef>

#include "frame/host/calling_convention.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"
#include "frame/host/interface_object.h"
#include "scripting/release_identity.h"

namespace syllabix {

// What the host's script engine learns of the plug-in: its name and the
// methods of its class. The method lines, counted from 0, give the method
// indices that Call dispatches on: new 0, hyphenate 1. The second line
// names the version, the third where a user gets help (set by the build).
inline constexpr char messageTable[] =
    "xtra Syllabix\n"
    "-- Syllabix " SYLLABIX_VERSION_TEXT ", German hyphenation with Liang's patterns\n"
    "-- " SYLLABIX_SUPPORT_LINE_TEXT "\n"
    "\n"
    "new object me\n"
    "hyphenate object me, string, *\n";

inline constexpr std::size_t applicationNameCapacity = 64;  // 63 characters and the zero
inline constexpr std::int32_t loadControlOptions = 3;

HostStatus SYLLABIX_HOSTCALL Register(InterfaceObject* self, HostRegistryCache* cache, RegistrationHandle handle);

}  // namespace syllabix
