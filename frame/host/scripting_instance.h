// The memory of a scripting instance: the host's InstanceHeader, then the
// references the instance holds (none where no object is held), then spare
// bytes that hold nothing. 96 bytes on 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host/host_services.h"

namespace syllabix {

// In the order creation takes them; contextObject and contextDetail are
// held only while Call runs.
struct ScriptingInstance {
  HostObject* serviceAB9D9921;
  HostAppInfo* hostAppInfo;
  HostObject* createdObject;  // from CreateInstance
  HostValues* hostValues;
  HostObject* serviceF367FFFF;
  HostObject* service3F698780;
  HostObject* serviceAC96CF98;
  HostObject* serviceF36721D0;  // the one service that may be missing
  HostObject* serviceD9088161;
  ContextService* contextService;
  ContextObject* contextObject;
  ContextDetail* contextDetail;
  HostObject* serviceAC96CFC0;
};

inline constexpr std::size_t scriptingInstanceSpareBytes = 20;

struct ScriptingClassInstance {
  InstanceHeader header;
  ScriptingInstance fields;
  std::uint8_t spare[scriptingInstanceSpareBytes];
};

// The fields of the scripting instance whose header this is.
inline ScriptingInstance& scriptingFieldsOf(InstanceHeader* instance) {
  return reinterpret_cast<ScriptingClassInstance*>(instance)->fields;
}

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(ScriptingClassInstance, fields) == 24);
static_assert(sizeof(ScriptingInstance) == 13 * 4);
static_assert(sizeof(ScriptingClassInstance) == 96);
#endif

}  // namespace syllabix
