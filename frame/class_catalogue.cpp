// The catalogue table and its walk.
#include "frame/class_catalogue.h"

#include "frame/instances.h"
#include "frame/interface_objects.h"

namespace syllabix {
namespace {

// Rows are filled by position, so the member order here must match the initializers below;
// classVersion and instanceSize share a type, and swapping them would still compile.
struct CatalogueClass {
  HostId classId;
  std::uint32_t classVersion;
  std::uint32_t instanceSize;
  CreateOp create;
  DestroyOp destroy;
  HostId interfaceId;
  std::uint32_t interfaceVersion;
  InterfaceFactory factory;
};

const CatalogueClass catalogue[] = {
    {registrationClassId, classVersion, registrationInstanceSize, createRegistrationInstance,
     destroyRegistrationInstance, registrationInterfaceId, classVersion, makeRegistrationInterface},
    {scriptingClassId, classVersion, scriptingInstanceSize, createScriptingInstance, destroyScriptingInstance,
     scriptingInterfaceId, classVersion, makeScriptingInterface},
};

}  // namespace

std::int32_t enumerateCatalogue(const HostId* classFilter, ClassVisitor classVisitor,
                                InterfaceVisitor interfaceVisitor, void* userData) {
  for (const CatalogueClass& entry : catalogue) {
    // A filter that matches no row runs no visitor and ends in 0, the same as a full walk, so a
    // caller learns of a match only through a visitor's answer or userData.
    if (classFilter != nullptr && !(*classFilter == entry.classId)) continue;
    if (classVisitor != nullptr) {
      const std::int32_t stop = classVisitor(entry.classId, entry.classVersion, entry.instanceSize, entry.create,
                                             entry.destroy, userData);
      // Returning here also skips this row's interface visitor.
      if (stop != 0) return stop;
    }
    // With scriptingClassId as filter and no class visitor, the walk makes one call, this one, for
    // the second row.
    if (interfaceVisitor != nullptr) {
      const std::int32_t stop = interfaceVisitor(entry.classId, entry.classVersion, entry.interfaceId,
                                                 entry.interfaceVersion, entry.factory, userData);
      if (stop != 0) return stop;
    }
  }
  return 0;
}

}  // namespace syllabix
