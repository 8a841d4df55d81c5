// The journey. Each step checks what the host sees (statuses, sizes, the
// listing, result values, messages) and goes on after a failed check where
// it can, so that one run reports every difference.
#include "tests/host/module_journey.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "frame/host/scripting_instance.h"
#include "scripting/registration.h"
#include "scripting/result_codes.h"
#include "tests/host/simulated_host.h"

namespace syllabix::simulated {
namespace {

// Eight hex digits, the prefix and the terminating zero fill the 11 bytes exactly: 0x80040777
// takes ten characters and the zero. The listing's version numbers are printed through it too.
std::string statusText(HostStatus status) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

// Text goes into the failure message byte for byte, so Latin-1 letters appear there as single
// bytes. A call that left no result reads as "nothing".
std::string valueText(const Value& value) {
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return "integer " + std::to_string(*integer);
  if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  return "nothing";
}

// A size above 1 means that an item already follows the opening bracket, so the comma goes only
// between items: a and b give ["a", "b"], and an empty list gives [].
std::string listText(const std::vector<std::string>& items) {
  std::string text = "[";
  for (const std::string& item : items) text += (text.size() > 1 ? ", \"" : "\"") + item + "\"";
  return text + "]";
}

// The message table as the host's documentation describes it, checked
// line by line against what Register filed rather than against the
// module's own constant: six lines, each ended by a line feed; the name,
// two comment lines (the version, a contact), an empty line and the two
// method lines, new first.
bool isDocumentedMessageTable(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text ended by a line feed becomes a line. With "a\nb" the loop stores "a" and stops with
  // start at 2, while the size is 3, so the comparison of start with the size below turns down an
  // unended last line.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // The count is tested before any line is indexed, and the && chain stops there when it is wrong.
  // Empty text also fails at the count, since start and size are then both 0. A call of rfind with
  // position 0 tests for a prefix.
  return start == text.size() && lines.size() == 6 && lines[0] == "xtra Syllabix" &&
         lines[1].rfind("-- ", 0) == 0 && lines[1].find("Syllabix") != std::string::npos &&
         lines[2].rfind("-- ", 0) == 0 && lines[3].empty() && lines[4] == "new object me" &&
         lines[5] == "hyphenate object me, string, *";
}

// What one call must leave behind. A std::monostate result means that no value was set, and the
// messages must match in number and order as well as in text.
struct Expected {
  Value result;
  HostStatus status;
  std::vector<std::string> messages;
};

// An instance together with the operation that undoes its creation. A null header means that no
// instance was made, and the later steps skip it.
struct Instance {
  InstanceHeader* header = nullptr;
  DestroyOp destroy = nullptr;
};

// Statuses the simulated host is made to answer: by StringToValue, by
// FetchContextObject, by the instance's own QueryInterface.
constexpr HostStatus statusResultRefused = 0x80040777;
// The three statuses differ, so the one a call hands back shows which of the simulated refusals or
// answers it came from.
constexpr HostStatus statusFetchRefused = 0x80040778;
constexpr HostStatus statusInstanceAnswer = 0x80040779;

// An id that no class and no interface of the module has.
constexpr HostId unknownId = hostId(0x8BDD401E, 0xC008, 0x4E48, 0x99D9, 0x55D42354141E);

// The pattern files the journey writes. Latin-1 bytes in octal: \337 is ß,
// \366 ö, \374 ü, \326 Ö, \255 the soft hyphen; \032 is Ctrl-Z, which ends
// the text of a pattern file, so the line s1u after it is never read.
struct PatternFile {
  const char* name;
  // Written with fputs, which stops at the first zero byte, so the contents must not hold one.
  const char* bytes;
};
// The digit 1 allows a break between n and d, so Kinder becomes Kin-der.
const PatternFile lineFeedFile = {"journey-n1d.pat", "n1d\n"};
// An octal escape takes at most three digits, so \3741 is the byte \374 followed by the character
// 1. A hexadecimal escape would swallow the digit after it.
const PatternFile latin1CrLfFile = {"journey-latin1-crlf.pat", "n1d\r\n\3741\337\r\n\3661s\r\n\032\r\ns1u\r\n"};
const PatternFile unendedFile = {"journey-unended.pat", "n1d"};

// Runs all steps against one host and one loaded module, so log, settings and the module's own
// state carry over from step to step. Steps that change the host's answers for a moment put them
// back before the next step needs them.
class Journey {
 public:
  // The module's entry points and the message watch are kept by reference and must outlive the
  // journey; the paths are copied.
  Journey(const ModuleEntryPoints& module, MessageWatch& messages, const std::string& directory,
          const std::vector<std::string>& notFiles)
      : module_(module),
        messages_(messages),
        patternFile_(directory + "/" + lineFeedFile.name),
        latin1CrLfFile_(directory + "/" + latin1CrLfFile.name),
        unendedFile_(directory + "/" + unendedFile.name),
        missingFile_(directory + "/journey-no-such-file.pat"),
        notFiles_(notFiles) {}

  // The order of the steps is part of the test. The registrar made in step 2 stays alive until
  // step 5, because the unload checks in between count on it, and the calls of step 4 end with a
  // host that refuses, so nothing that needs its conversions may follow them.
  void run() {
    messages_.clear();
    // The chain stops at the first file that can't be written, and the calls that need the files
    // are then not tried at all.
    if (!writePatternFile(patternFile_, lineFeedFile.bytes) ||
        !writePatternFile(latin1CrLfFile_, latin1CrLfFile.bytes) ||
        !writePatternFile(unendedFile_, unendedFile.bytes)) {
      removePatternFiles();
      return;
    }
    checkUnload("before anything is made", statusOk);

    // 1. The classes and interfaces.
    ClassInfoEntry* listing = listClasses();
    check(module_.getClassObject(nullptr, nullptr, nullptr) == statusNoSuchClass,
          "DllGetClassObject answers statusNoSuchClass");

    // 2 and 3. Registration.
    Instance registration = makeInstance(registrationClassId, registrationInstanceSize, "RegistrationClass");
    // Instances alone do not keep the module loaded; only interface objects count.
    checkUnload("with an instance but no interface object", statusOk);
    InterfaceObject* registrar = interfaceOf(registration, registrationClassId, registrationInterfaceId);
    checkUnload("while an interface object lives", statusBusy);
    if (registrar != nullptr) {
      sharedOperations(registrar);
      registerWithHost(registrar);
    }
    if (registration.header != nullptr) refusedLookups(registration.header);
    refusedCreation();

    // 4. Hyphenate calls on two scripting instances.
    Instance first = makeInstance(scriptingClassId, scriptingInstanceSize, "ScriptingClass");
    // A second instance is needed to show that the minimums given in a call on one instance also
    // govern calls on another.
    Instance second = makeInstance(scriptingClassId, scriptingInstanceSize, "ScriptingClass");
    InterfaceObject* a = interfaceOf(first, scriptingClassId, scriptingInterfaceId);
    InterfaceObject* b = interfaceOf(second, scriptingClassId, scriptingInterfaceId);
    checkUnload("while interface objects live", statusBusy);
    if (a != nullptr && b != nullptr) hyphenateCalls(a, b);

    // 5 and 6. Everything given back.
    if (registrar != nullptr) lastRelease("RegistrationInterface", registrar->ops.registration->release(registrar));
    checkUnload("while ScriptingInterface objects live", statusBusy);
    if (a != nullptr) lastRelease("first ScriptingInterface", a->ops.scripting->release(a));
    checkUnload("while one ScriptingInterface object lives", statusBusy);
    if (b != nullptr) lastRelease("second ScriptingInterface", b->ops.scripting->release(b));
    checkUnload("after the last Release", statusOk);
    // The module's destroy works on the instance's memory, so it has to run before the host takes
    // that memory back.
    for (Instance* instance : {&registration, &first, &second}) {
      if (instance->header == nullptr) continue;
      instance->destroy(instance->header);
      host_.deleteInstance(instance->header);
    }
    checkUnload("after the instances are destroyed", statusOk);

    // Only the listing is left, and the host frees it.
    const std::vector<std::string> listingLeft = {"HostAllocator: a block of 200 bytes not freed"};
    // The listing is the one block allowed to remain, and its 200 bytes are five records of 40. If
    // no listing was given, nothing at all may be left. Freeing it only now shows that it depends
    // on no instance or interface object.
    check(host_.problems() == (listing != nullptr ? listingLeft : std::vector<std::string>{}),
          "left with the host at the end: " + listText(host_.problems()));
    if (listing != nullptr) host_.allocator()->ops->free(host_.allocator(), listing);
    check(host_.problems().empty(), "left with the host after the listing is freed: " + listText(host_.problems()));
    checkNoMessages("after the last call");
    removePatternFiles();
  }

  // In the order the checks failed. An empty list means that the whole journey held.
  std::vector<std::string> failures;

 private:
  // The description is built by the caller even when the check holds, so it may only use values
  // that can be read in either case.
  void check(bool holds, const std::string& what) {
    if (!holds) failures.push_back(what);
  }

  // Written byte for byte: "wb", so that no platform turns LF into CR LF.
  bool writePatternFile(const std::string& path, const char* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // The null test comes first, because fputs must not be given a null stream. A failing fclose
    // counts as a failed write too, as buffered bytes may reach the disk only then.
    bool written = file != nullptr && std::fputs(bytes, file) >= 0;
    if (file != nullptr && std::fclose(file) != 0) written = false;
    check(written, "writing " + path);
    return written;
  }

  void removePatternFiles() {
    // Results are ignored on purpose of the early exit in run, where some of the files may never
    // have been made.
    for (const std::string* path : {&patternFile_, &latin1CrLfFile_, &unendedFile_}) std::remove(path->c_str());
  }

  void checkNoMessages(const std::string& when) {
    const std::vector<std::string> shown = messages_.messages();
    check(shown.empty(), "messages " + when + ": " + listText(shown));
    // Cleared after the check, so a stray message is reported once and not again by the next
    // call's check.
    messages_.clear();
  }

  void checkUnload(const std::string& when, HostStatus expected) {
    const HostStatus status = module_.canUnloadNow();
    check(status == expected, "DllCanUnloadNow " + when + ": " + statusText(status) + ", expected " +
                                  statusText(expected));
  }

  ClassInfoEntry* listClasses() {
    // Cleared so that the log compared below holds this call's requests alone: one allocation that
    // covers all the records and the terminator.
    host_.clearLog();
    ClassInfoEntry* listing = nullptr;
    const HostStatus status = module_.getClassInfo(host_.allocator(), &listing);
    check(status == statusOk, "DllGetClassInfo: " + statusText(status));
    check(host_.log() == std::vector<std::string>{"HostAllocator.Allocate(200)"},
          "DllGetClassInfo asks the host: " + listText(host_.log()));
    // Only a missing listing stops the step. With a bad status but a listing present, the records
    // are still compared, so that more differences are reported.
    if (listing == nullptr) {
      check(false, "DllGetClassInfo gives no listing");
      return nullptr;
    }
    // The class version has no field here because it is the same in all four records and is
    // compared with classVersion directly.
    struct Record {
      HostId classId;
      HostId interfaceId;
      std::uint32_t interfaceVersion;
    };
    const Record expected[] = {
        {registrationClassId, classFactoryInterfaceId, classFactoryVersion},
        {registrationClassId, registrationInterfaceId, classVersion},
        {scriptingClassId, classFactoryInterfaceId, classFactoryVersion},
        {scriptingClassId, scriptingInterfaceId, classVersion},
    };
    for (int i = 0; i < 4; ++i) {
      const ClassInfoEntry& entry = listing[i];
      const std::string record = "listing record " + std::to_string(i + 1) + ": ";
      check(entry.classId == expected[i].classId, record + "class " + describeId(entry.classId));
      check(entry.classVersion == classVersion, record + "class version " + statusText(entry.classVersion));
      check(entry.interfaceId == expected[i].interfaceId, record + "interface " + describeId(entry.interfaceId));
      check(entry.interfaceVersion == expected[i].interfaceVersion,
            record + "interface version " + statusText(entry.interfaceVersion));
    }
    check(listing[4].classId == HostId{} && listing[4].interfaceId == HostId{},
          "listing record 5 is not the terminator");
    return listing;
  }

  // The form looked up, instance memory of the reported size with its
  // header set, and the create operation run on it.
  Instance makeInstance(const HostId& classId, std::uint32_t expectedSize, const std::string& name) {
    std::uint32_t size = 0;
    CreateOp create = nullptr;
    DestroyOp destroy = nullptr;
    const HostStatus status = module_.getClassForm(&classId, &size, &create, &destroy);
    check(status == statusOk, "DllGetClassForm(" + name + "): " + statusText(status));
    // A wrong size is reported but still used for the memory below, since the module's create
    // operation runs on an instance of the size the module itself gave.
    check(size == expectedSize, "DllGetClassForm(" + name + "): instance size " + std::to_string(size) +
                                    ", expected " + std::to_string(expectedSize));
    // Below the size of the header there would be no room for what the host sets in it. The empty
    // Instance returned here has a null header, which interfaceOf and the end of run pass over.
    if (status != statusOk || create == nullptr || destroy == nullptr || size < sizeof(InstanceHeader)) {
      check(false, "DllGetClassForm(" + name + ") gives no usable form");
      return {};
    }
    InstanceHeader* header = host_.newInstance(size);
    // The header is returned even when create refuses, so that run still destroys the instance and
    // gives its memory back.
    const HostStatus created = create(header);
    check(created == statusOk, "creating a " + name + " instance: " + statusText(created));
    return {header, destroy};
  }

  InterfaceObject* interfaceOf(const Instance& instance, const HostId& classId, const HostId& interfaceId) {
    if (instance.header == nullptr) return nullptr;
    InterfaceObject* object = nullptr;
    const HostStatus status = module_.getInterface(instance.header, &classId, &interfaceId, &object);
    const std::string what = "DllGetInterface(" + describeId(classId) + ", " + describeId(interfaceId) + ")";
    check(status == statusOk, what + ": " + statusText(status));
    check(object != nullptr, what + " gives no object");
    // An object handed out with a failing status is not used any further.
    return status == statusOk ? object : nullptr;
  }

  // Positions 1 to 3, shared by both kinds: AddRef and Release answer the
  // new count, QueryInterface answers whatever the instance answers.
  void sharedOperations(InterfaceObject* object) {
    // The registrar comes back from here with the count it had: 1, then 2, then 1 again, so it can
    // go on to Register.
    const RegistrationInterfaceOps& ops = *object->ops.registration;
    const std::uint32_t added = ops.addRef(object);
    check(added == 2, "AddRef on a fresh interface object answers " + std::to_string(added));
    const std::uint32_t released = ops.release(object);
    check(released == 1, "the Release after it answers " + std::to_string(released));
    int instanceAnswer = 0;
    // The address of a local serves as the reference, and only its identity is compared. The query
    // asks for the scripting interface on a registration object, yet the answer must still be the
    // instance's own.
    host_.answerInstanceQueries(statusInstanceAnswer, &instanceAnswer);
    void* answered = nullptr;
    const HostStatus status = ops.queryInterface(object, &scriptingInterfaceId, &answered);
    check(status == statusInstanceAnswer && answered == &instanceAnswer,
          "QueryInterface on an interface object does not answer as its instance: " + statusText(status));
    // Put back before instanceAnswer goes out of scope, or the host would go on handing out a
    // dangling address.
    host_.answerInstanceQueries(statusRefused, nullptr);
  }

  void registerWithHost(InterfaceObject* registrar) {
    int handleTarget = 0;
    // A host that is not Director is refused before anything is filed.
    host_.setApplicationName("director");
    // The name differs from the accepted one only in its first letter, so the comparison has to
    // respect case. As nothing may be filed here, the two entries counted below all come from the
    // second call.
    const HostStatus refused =
        registrar->ops.registration->registerClass(registrar, host_.registryCache(), &handleTarget);
    check(refused == statusRefused, "Register with a host named \"director\": " + statusText(refused));
    check(host_.registryEntries().empty(), "Register files entries for a host named \"director\"");
    host_.setApplicationName("Director");

    const HostStatus status =
        registrar->ops.registration->registerClass(registrar, host_.registryCache(), &handleTarget);
    check(status == statusOk, "Register: " + statusText(status));
    const std::vector<RegistryEntry>& entries = host_.registryEntries();
    check(entries.size() == 2, "Register files " + std::to_string(entries.size()) + " entries, expected 2");
    // The entries are indexed below, so any other number ends the step here.
    if (entries.size() != 2) return;
    // The registrar was made for RegistrationClass, but what it files is about ScriptingClass. The
    // handle is checked by address: each entry must carry the one passed to Register.
    for (const RegistryEntry& entry : entries) {
      check(entry.handle == &handleTarget && entry.classId == scriptingClassId,
            "Register: an entry not for ScriptingClass under the host's handle");
    }
    check(entries[0].interfaceId == loadControlEntryId && entries[0].puts.size() == 1 &&
              entries[0].puts[0].key == "XtraLoadControlOptions" && entries[0].puts[0].integer == 3,
          "Register: the first entry is not XtraLoadControlOptions = 3");
    check(entries[1].interfaceId == scriptingInterfaceId && entries[1].puts.size() == 1 &&
              entries[1].puts[0].key == "msgTable" && isDocumentedMessageTable(entries[1].puts[0].text) &&
              entries[1].puts[0].text == messageTable,
          "Register: the second entry is not the message table");
  }

  // The entry points' refusals: no form for an unknown class, no object for
  // a class and an interface that do not belong together, and nothing for a
  // host whose allocator refuses. Nothing is written and nothing is counted.
  void refusedLookups(InstanceHeader* instance) {
    // The marker value and the two null pointers must come through unchanged, which shows that an
    // unknown class writes to none of the three places.
    std::uint32_t size = 0xDEADu;
    CreateOp create = nullptr;
    DestroyOp destroy = nullptr;
    HostStatus status = module_.getClassForm(&unknownId, &size, &create, &destroy);
    check(status == statusNoSuchClass && size == 0xDEADu && create == nullptr && destroy == nullptr,
          "DllGetClassForm(an unknown class): " + statusText(status));

    InterfaceObject unwritten{};
    // The two kinds of refusal treat this place differently. Ids that don't belong together leave
    // it pointing at unwritten, while a refused allocation sets it to null. Since it still points
    // at unwritten before the second lookup, the null there is a real write.
    InterfaceObject* object = &unwritten;
    status = module_.getInterface(instance, &registrationClassId, &scriptingInterfaceId, &object);
    check(status == statusRefused && object == &unwritten,
          "DllGetInterface(RegistrationClass, ScriptingInterface): " + statusText(status));

    host_.refuseAllocations(true);
    ClassInfoEntry unwrittenListing{};
    ClassInfoEntry* listing = &unwrittenListing;
    status = module_.getClassInfo(host_.allocator(), &listing);
    check(status == statusOutOfMemory && listing == nullptr,
          "DllGetClassInfo with a refusing allocator: " + statusText(status));
    status = module_.getInterface(instance, &registrationClassId, &registrationInterfaceId, &object);
    check(status == statusOutOfMemory && object == nullptr,
          "DllGetInterface with a refusing allocator: " + statusText(status));
    // Turned off again here, as the scripting interface objects are still to be made on this host.
    host_.refuseAllocations(false);
    checkUnload("after the refusals, with one interface object alive", statusBusy);
  }

  // A host that lacks contextService gets no scripting instance, and
  // destroying the refused instance gives back everything creation took.
  void refusedCreation() {
    // A host of its own, so that the service left out and the remains of the refused instance
    // don't touch the journey's host.
    SimulatedHost lacking;
    lacking.leaveOut(Service::contextService);
    std::uint32_t size = 0;
    CreateOp create = nullptr;
    DestroyOp destroy = nullptr;
    // No failure is recorded here, because makeInstance looks up the same class later and reports
    // it.
    if (module_.getClassForm(&scriptingClassId, &size, &create, &destroy) != statusOk) return;
    InstanceHeader* header = lacking.newInstance(size);
    const HostStatus status = create(header);
    check(status == statusRefused, "creating a ScriptingClass instance without contextService: " + statusText(status));
    // Destroy is run although create refused: the services taken before the refusal are given back
    // only through it.
    destroy(header);
    lacking.deleteInstance(header);
    check(lacking.problems().empty(),
          "left with a host whose instance was refused: " + listText(lacking.problems()));
  }

  void hyphenateCalls(InterfaceObject* a, InterfaceObject* b) {
    const std::string& P = patternFile_;
    const std::string& missing = missingFile_;
    // With neither a hyphen nor a pattern file given, the built-in patterns and the plus sign are
    // used. The rows from here on depend on each other, since minimums given in one call stay in
    // force for the next, so they can't be reordered freely.
    expectCall(a, "built-in set", methodHyphenate, {"Silbentrennung"}, {"Sil+ben+tren+nung", statusOk, {}});
    expectCall(b, "built-in set, Latin-1 letters and the soft hyphen", methodHyphenate,
               {"Stra\337enbahnhaltestelle, Gr\374\337e aus M\374nchen.", "\255"},
               {"Stra\255\337en\255bahn\255hal\255te\255stel\255le, Gr\374\255\337e aus M\374n\255chen.", statusOk,
                {}});
    // The pattern n1d also fits und, but that word stays whole because the break would leave one
    // letter after it. Hun-de, with two letters after the break, is allowed, so the right minimum
    // in force is 2.
    expectCall(a, "pattern file", methodHyphenate, {"Kinder und Hunde.", "-", P},
               {"Kin-der und Hun-de.", statusOk, {}});
    // Each pattern before the Ctrl-Z shows in one word, and the capitals of the last word match a
    // pattern in small letters. Had the line s1u been read, that word would have a second break,
    // between S and U.
    expectCall(b, "Latin-1 pattern file with CR LF line endings", methodHyphenate,
               {"Kinder, Gr\374\337e, L\326SUNG", "-", latin1CrLfFile_},
               {"Kin-der, Gr\374-\337e, L\326-SUNG", statusOk, {}});
    // The last pattern still takes effect without its line ending; the warning comes in addition
    // to the result and does not replace it.
    expectCall(a, "pattern file without a last line ending", methodHyphenate, {"Kinder", "-", unendedFile_},
               {"Kin-der", statusOk, {"WARNING: pattern may be truncated"}});
    // With a right minimum of 1 the single letter after the break is enough, so und now becomes
    // un+d.
    expectCall(a, "leftMin and rightMin 1", methodHyphenate, {"und", "+", P, 1, 1}, {"un+d", statusOk, {}});
    expectCall(b, "the minimums carried over to a second instance", methodHyphenate, {"und", "+", P},
               {"un+d", statusOk, {}});
    // The file is missing as well, but only the empty text is reported. The call still answers
    // statusOk and puts its error in the result. The next row breaks und as before, so the
    // minimums of 5 were not taken over.
    expectCall(b, "empty text", methodHyphenate, {"", "-", missing, 5, 5},
               {resultEmptyText, statusOk, {"Error: text is empty!"}});
    expectCall(b, "the minimums after an empty text", methodHyphenate, {"und", "+", P}, {"un+d", statusOk, {}});
    // Here the minimums of 2 do take effect although the call fails: in the next row und stays
    // whole again.
    expectCall(a, "missing pattern file", methodHyphenate, {"Kinder", "-", missing, 2, 2},
               {resultPatternFileUnreadable, statusOk, {"Error: can't open pattern file"}});
    expectCall(b, "the minimums set by a call that failed", methodHyphenate, {"und", "+", P},
               {"und", statusOk, {}});
    // The text zwei stands where a number is expected, so the status itself reports a type
    // mismatch. In the row after it the file is missing too, and then the file's error wins and
    // the status is statusOk.
    expectCall(a, "failed conversion", methodHyphenate, {"Kinder", "-", "", "zwei"},
               {resultConversionFailed, statusTypeMismatch, {"Error: Unknown error!"}});
    expectCall(b, "missing pattern file and a failed conversion", methodHyphenate, {"Kinder", "-", missing, "zwei"},
               {resultPatternFileUnreadable, statusOk, {"Error: can't open pattern file"}});
    // Such names can be a directory, an endless device or a FIFO. Opening a FIFO for plain reading
    // waits for a writer and /dev/zero never ends, so a call that treated them as files could hang
    // the run.
    for (const std::string& notAFile : notFiles_) {
      expectCall(a, "not a regular file: " + notAFile, methodHyphenate, {"Kinder", "-", notAFile},
                 {resultPatternFileUnreadable, statusOk, {"Error: can't open pattern file"}});
    }
    expectCall(a, "method new", 0, {}, {std::monostate{}, statusOk, {}});
    // The host's refusals last to the end of the journey.
    host_.failWrites(Conversion::stringToValue, statusResultRefused);
    expectCall(b, "refused result value", methodHyphenate, {"Kinder"},
               {std::monostate{}, statusResultRefused, {}});
    // Both refusals are now in force. The status expected is that of the context fetch, so the
    // fetch must fail before the call tries to store a result.
    host_.failFetch(Fetch::contextObject, statusFetchRefused);
    expectCall(a, "refused call context", methodHyphenate, {"Kinder"}, {std::monostate{}, statusFetchRefused, {}});
  }

  // The arguments live in the SimulatedCall, which must exist until the result has been read from
  // its record. Result, status and messages are checked separately, so one call can report up to
  // three differences.
  void expectCall(InterfaceObject* object, const std::string& label, std::int32_t methodIndex,
                  const std::vector<Value>& arguments, const Expected& expected) {
    SimulatedCall call(host_, methodIndex, arguments);
    // Catches messages that came after the previous call, so they are not taken for messages of
    // this one.
    checkNoMessages("before the call \"" + label + "\"");
    const HostStatus status = object->ops.scripting->call(object, &call.record);
    const Value result = host_.valueOf(call.record.result);
    const std::vector<std::string> shown = messages_.messages();
    messages_.clear();
    check(result == expected.result,
          "Call, " + label + ": result " + valueText(result) + ", expected " + valueText(expected.result));
    check(status == expected.status,
          "Call, " + label + ": status " + statusText(status) + ", expected " + statusText(expected.status));
    check(shown == expected.messages,
          "Call, " + label + ": messages " + listText(shown) + ", expected " + listText(expected.messages));
  }

  void lastRelease(const std::string& name, std::uint32_t count) {
    check(count == 0, "the last Release of the " + name + " object answers " + std::to_string(count));
  }

  // The position of hyphenate among the methods of the message table, counted from 0, which is
  // new.
  static constexpr std::int32_t methodHyphenate = 1;

  // Its log and settings last for the whole journey; only refusedCreation works with another host.
  SimulatedHost host_;
  const ModuleEntryPoints& module_;
  MessageWatch& messages_;
  std::string patternFile_;
  std::string latin1CrLfFile_;
  std::string unendedFile_;
  std::string missingFile_;
  std::vector<std::string> notFiles_;
};

}  // namespace

// The directory must already exist. The first calls pass no minimums and so rest on those the
// module holds at that moment, which earlier calls in the same process may have changed.
std::vector<std::string> runModuleJourney(const ModuleEntryPoints& module, MessageWatch& messages,
                                          const std::string& directory, const std::vector<std::string>& notFiles) {
  Journey journey(module, messages, directory, notFiles);
  journey.run();
  return journey.failures;
}

}  // namespace syllabix::simulated
