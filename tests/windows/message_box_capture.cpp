// The import walk: DOS header -> NT headers -> import directory -> for the
// USER32 descriptor, its name entries side by side with its address table.
#include "tests/windows/message_box_capture.h"

#include <cstdint>
#include <cstring>

namespace syllabix::windows {
namespace {

// Written by the recorder; read and cleared by the test host.
std::vector<CaughtMessage> caught;

// The convention and parameters must match MessageBoxA: a __stdcall callee pops its own arguments,
// so a mismatch would unbalance the module's stack. Null strings are recorded as empty, since
// std::string can't be built from null.
int __stdcall recordMessageBox(void* owner, const char* text, const char* caption,
                               unsigned int flags) noexcept {
  caught.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", owner, flags});
  return answerOk;
}

// Folds ASCII letters only, so "USER32.dll" matches "user32.dll".
bool sameDllName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  // At least one string has ended here; "user32" against "user32.dll" compares the terminator with
  // '.' and fails.
  return *a == *b;
}

const NtHeaders32* ntHeadersOf(const unsigned char* image) {
  const auto* dos = reinterpret_cast<const DosHeader*>(image);
  if (dos->magic != dosSignature) return nullptr;
  const auto* nt = reinterpret_cast<const NtHeaders32*>(image + dos->ntHeadersOffset);
  if (nt->signature != ntSignature || nt->optionalHeader.magic != optionalHeaderPe32)
    return nullptr;
  // Index 1 exists only when the image declares at least two directories.
  if (nt->optionalHeader.directoryCount <= importDirectoryIndex) return nullptr;
  return nt;
}

bool patchEntry(std::uint32_t* entry) {
  unsigned long oldProtection = 0;
  // The table may be mapped read-only, so the page is opened for one store and its old protection
  // put back.
  if (!VirtualProtect(entry, sizeof *entry, pageReadWrite, &oldProtection)) return false;
  *entry = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&recordMessageBox));
  // VirtualProtect fails without somewhere to store the previous protection.
  unsigned long unused = 0;
  VirtualProtect(entry, sizeof *entry, oldProtection, &unused);
  return true;
}

// Entries are matched by name; a descriptor without name entries is matched
// by the address the loader wrote.
int patchDescriptor(unsigned char* image, const ImportDescriptor& descriptor) {
  auto* addresses = reinterpret_cast<std::uint32_t*>(image + descriptor.firstThunk);
  const std::uint32_t* names =
      descriptor.originalFirstThunk != 0
          ? reinterpret_cast<const std::uint32_t*>(image + descriptor.originalFirstThunk)
          : nullptr;
  const auto realMessageBox = reinterpret_cast<std::uintptr_t>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBoxA"));
  int patched = 0;
  // Both tables run in parallel: index i means the same import in each, and a zero address ends
  // the walk.
  for (int i = 0; addresses[i] != 0; ++i) {
    bool isMessageBox = false;
    if (names != nullptr) {
      // With the top bit set the entry holds an ordinal, not an offset, and must not be followed
      // as a name.
      if ((names[i] & importByOrdinal) == 0) {
        // An entry of 0x3000 has its hint at 0x3000 and its name at 0x3002.
        const char* name = reinterpret_cast<const char*>(image + names[i] + importNameOffset);
        isMessageBox = std::strcmp(name, "MessageBoxA") == 0;
      }
    } else {
      isMessageBox = realMessageBox != 0 && addresses[i] == realMessageBox;
    }
    if (isMessageBox && patchEntry(&addresses[i])) ++patched;
  }
  return patched;
}

}  // namespace

// Call it after the module is loaded and before the boxes of interest: earlier calls have already
// gone to the real function.
int catchMessageBoxes(ModuleHandle module) {
  if (module == nullptr) return 0;
  auto* image = static_cast<unsigned char*>(module);
  const NtHeaders32* nt = ntHeadersOf(image);
  if (nt == nullptr) return 0;
  const DataDirectory& imports = nt->optionalHeader.directories[importDirectoryIndex];
  if (imports.address == 0) return 0;
  int patched = 0;
  for (const auto* descriptor = reinterpret_cast<const ImportDescriptor*>(image + imports.address);
       descriptor->name != 0 || descriptor->firstThunk != 0; ++descriptor) {
    const char* dllName = reinterpret_cast<const char*>(image + descriptor->name);
    if (sameDllName(dllName, "user32.dll")) patched += patchDescriptor(image, *descriptor);
  }
  return patched;
}

// The reference is to the live list, so later boxes and clearCaughtMessages change what the caller
// sees.
const std::vector<CaughtMessage>& caughtMessages() { return caught; }

void clearCaughtMessages() { caught.clear(); }

}  // namespace syllabix::windows
