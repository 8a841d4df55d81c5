// Creation and destruction of instances. A scripting instance asks its
// HostCallback for eleven services, in the order of the fields:
//
//   step  1 firstService     QueryInterface      required
//         2 HostAppInfo      QueryInterface      required
//         3 createdObject    CreateInstance      required
//         4 HostValues       QueryInterface      required
//       5-7 fifth..seventh   QueryInterface      required
//         8 eighthService    QueryInterface      may be missing
//         9 ninthService     QueryInterface      required, refused at once
//        10 contextService   QueryInterface      required
//        11 lastService      QueryInterface      required
//
// The statuses of the requests are not looked at: a reference that came is
// held, a missing one is none.
#include "frame/instances.h"

#include "frame/host/host_ids.h"
#include "frame/host/scripting_instance.h"

namespace syllabix {
namespace {

template <typename Service>
Service* queryService(HostCallback* callback, const HostId& id) {
  void* reference = nullptr;
  callback->ops->queryInterface(callback, &id, &reference);
  return static_cast<Service*>(reference);
}

HostObject* createObject(HostCallback* callback) {
  void* reference = nullptr;
  callback->ops->createInstance(callback, &createdObjectClassId, &createdObjectInterfaceId, &reference);
  return static_cast<HostObject*>(reference);
}

HostStatus takeServices(HostCallback* callback, ScriptingInstance& fields) {
  fields.firstService = queryService<HostObject>(callback, firstServiceId);
  fields.hostAppInfo = queryService<HostAppInfo>(callback, hostAppInfoId);
  fields.createdObject = createObject(callback);
  fields.hostValues = queryService<HostValues>(callback, hostValuesId);
  fields.fifthService = queryService<HostObject>(callback, fifthServiceId);
  fields.sixthService = queryService<HostObject>(callback, sixthServiceId);
  fields.seventhService = queryService<HostObject>(callback, seventhServiceId);
  fields.eighthService = queryService<HostObject>(callback, eighthServiceId);
  fields.ninthService = queryService<HostObject>(callback, ninthServiceId);
  if (fields.ninthService == nullptr) return statusRefused;
  fields.contextService = queryService<ContextService>(callback, contextServiceId);
  fields.lastService = queryService<HostObject>(callback, lastServiceId);

  const bool complete = fields.firstService != nullptr && fields.hostAppInfo != nullptr &&
                        fields.createdObject != nullptr && fields.hostValues != nullptr &&
                        fields.fifthService != nullptr && fields.sixthService != nullptr &&
                        fields.seventhService != nullptr && fields.contextService != nullptr &&
                        fields.lastService != nullptr;
  return complete ? statusOk : statusRefused;
}

// The field is cleared before its Release, so that nothing is released twice.
template <typename Service>
void giveBack(Service*& field) {
  if (Service* service = field) {
    field = nullptr;
    service->ops->release(service);
  }
}

}  // namespace

HostStatus SYLLABIX_HOSTCALL createRegistrationInstance(InstanceHeader*) { return statusOk; }

void SYLLABIX_HOSTCALL destroyRegistrationInstance(InstanceHeader*) {}

HostStatus SYLLABIX_HOSTCALL createScriptingInstance(InstanceHeader* instance) {
  if (instance == nullptr) return statusRefused;
  ScriptingInstance& fields = scriptingFieldsOf(instance);
  fields = ScriptingInstance{};  // every reference none, contextObject and contextDetail included
  try {
    if (instance->callback == nullptr || instance->callback->ops == nullptr) return statusRefused;
    return takeServices(instance->callback, fields);
  } catch (...) {
    return statusOfCurrentException();
  }
}

// The release order: the fields of steps 1, 2, 4 to 8, then the created
// object, the ninth service, contextService and the last service.
// contextObject and contextDetail are none between calls and not touched.
void SYLLABIX_HOSTCALL destroyScriptingInstance(InstanceHeader* instance) {
  if (instance == nullptr) return;
  ScriptingInstance& fields = scriptingFieldsOf(instance);
  try {
    giveBack(fields.firstService);
    giveBack(fields.hostAppInfo);
    giveBack(fields.hostValues);
    giveBack(fields.fifthService);
    giveBack(fields.sixthService);
    giveBack(fields.seventhService);
    giveBack(fields.eighthService);
    giveBack(fields.createdObject);
    giveBack(fields.ninthService);
    giveBack(fields.contextService);
    giveBack(fields.lastService);
  } catch (...) {
  }
}

}  // namespace syllabix
