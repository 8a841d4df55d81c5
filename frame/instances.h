// The create and destroy operations of the two catalogue classes. The host
// provides the instance memory with its InstanceHeader set; creation takes
// the host services a scripting instance holds, destruction gives them back.
// None of them lets an exception out.
#pragma once

#include "frame/host/calling_convention.h"
#include "frame/host/host_services.h"
#include "frame/host/host_status.h"

namespace syllabix {

// A registration instance is its header alone: statusOk, whatever the host
// offers; nothing to give back.
HostStatus SYLLABIX_HOSTCALL createRegistrationInstance(InstanceHeader* instance);
void SYLLABIX_HOSTCALL destroyRegistrationInstance(InstanceHeader* instance);

// statusOk when the host gave every required service, statusRefused
// otherwise; the references taken stay in their fields either way. Every
// field is set to none first, so destroy is sound on memory the host did
// not zero and after a create that failed.
HostStatus SYLLABIX_HOSTCALL createScriptingInstance(InstanceHeader* instance);
// Releases every service reference that is set and clears its field.
void SYLLABIX_HOSTCALL destroyScriptingInstance(InstanceHeader* instance);

}  // namespace syllabix
