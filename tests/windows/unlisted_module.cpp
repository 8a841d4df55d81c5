// A deliberately wrong module for the negative test of the module-file
// check: built without an export list and with the compiler's shared
// runtime, so that its one export keeps its __stdcall decoration
// (UnlistedEntry@16) and the 64-bit division brings in an import from
// libgcc_s_dw2-1.dll. It is never loaded.
#include <cstdint>

extern "C" __declspec(dllexport) std::uint64_t __stdcall UnlistedEntry(std::uint64_t dividend,
                                                                       std::uint64_t divisor) {
  return divisor != 0 ? dividend / divisor : 0;
}
