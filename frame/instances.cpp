// Creation and destruction of instances. A scripting instance asks its
// HostCallback for eleven services, in the order of the fields. A service
// whose operations the module never calls is named by its interface id,
// the one thing the module knows of it:
//
//   step  1 serviceAB9D9921  QueryInterface      required
//         2 HostAppInfo      QueryInterface      required
//         3 createdObject    CreateInstance      required
//         4 HostValues       QueryInterface      required
//         5 serviceF367FFFF  QueryInterface      required
//         6 service3F698780  QueryInterface      required
//         7 serviceAC96CF98  QueryInterface      required
//         8 serviceF36721D0  QueryInterface      may be missing
//         9 serviceD9088161  QueryInterface      required, refused at once
//        10 contextService   QueryInterface      required
//        11 serviceAC96CFC0  QueryInterface      required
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
  fields.serviceAB9D9921 = queryService<HostObject>(callback, serviceAB9D9921Id);
  fields.hostAppInfo = queryService<HostAppInfo>(callback, hostAppInfoId);
  fields.createdObject = createObject(callback);
  fields.hostValues = queryService<HostValues>(callback, hostValuesId);
  fields.serviceF367FFFF = queryService<HostObject>(callback, serviceF367FFFFId);
  fields.service3F698780 = queryService<HostObject>(callback, service3F698780Id);
  fields.serviceAC96CF98 = queryService<HostObject>(callback, serviceAC96CF98Id);
  fields.serviceF36721D0 = queryService<HostObject>(callback, serviceF36721D0Id);
  fields.serviceD9088161 = queryService<HostObject>(callback, serviceD9088161Id);
  if (fields.serviceD9088161 == nullptr) return statusRefused;
  fields.contextService = queryService<ContextService>(callback, contextServiceId);
  fields.serviceAC96CFC0 = queryService<HostObject>(callback, serviceAC96CFC0Id);

  const bool complete = fields.serviceAB9D9921 != nullptr && fields.hostAppInfo != nullptr &&
                        fields.createdObject != nullptr && fields.hostValues != nullptr &&
                        fields.serviceF367FFFF != nullptr && fields.service3F698780 != nullptr &&
                        fields.serviceAC96CF98 != nullptr && fields.contextService != nullptr &&
                        fields.serviceAC96CFC0 != nullptr;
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
    giveBack(fields.serviceAB9D9921);
    giveBack(fields.hostAppInfo);
    giveBack(fields.hostValues);
    giveBack(fields.serviceF367FFFF);
    giveBack(fields.service3F698780);
    giveBack(fields.serviceAC96CF98);
    giveBack(fields.serviceF36721D0);
    giveBack(fields.createdObject);
    giveBack(fields.serviceD9088161);
    giveBack(fields.contextService);
    giveBack(fields.serviceAC96CFC0);
  } catch (...) {
  }
}

}  // namespace syllabix
