// The few Win32 functions and PE image records the Windows test host uses,
// declared here in the test host's own words rather than taken from a
// platform header. 32-bit Windows only: every address is 32 bits wide.
#pragma once

#include <cstdint>

namespace syllabix::windows {

using ModuleHandle = void*;
using ExportedProc = void (*)();  // cast to the export's real type before calling

inline constexpr std::uint32_t pageReadWrite = 0x04;  // PAGE_READWRITE

extern "C" {
__declspec(dllimport) ModuleHandle __stdcall LoadLibraryA(const char* path);
__declspec(dllimport) ExportedProc __stdcall GetProcAddress(ModuleHandle module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(ModuleHandle module);
__declspec(dllimport) ModuleHandle __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::uint32_t size,
                                                   unsigned long newProtection,
                                                   unsigned long* oldProtection);
__declspec(dllimport) unsigned long __stdcall GetLastError();
__declspec(dllimport) void* __stdcall CreateNamedPipeA(const char* name, unsigned long openMode, unsigned long pipeMode,
                                                      unsigned long maxInstances, unsigned long outBufferSize,
                                                      unsigned long inBufferSize, unsigned long defaultTimeout,
                                                      void* securityAttributes);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
}

inline void* const invalidHandle = reinterpret_cast<void*>(-1);  // INVALID_HANDLE_VALUE
inline constexpr unsigned long pipeAccessOutbound = 0x00000002;  // PIPE_ACCESS_OUTBOUND
inline constexpr unsigned long unlimitedPipeInstances = 255;     // PIPE_UNLIMITED_INSTANCES

// The records of a mapped PE32 image that lead to its import address table:
//
//   DOS header --e_lfanew--> NT headers (signature, file header, optional
//   header with its data directories) --import directory--> one import
//   descriptor per DLL --firstThunk--> that DLL's import address table,
//   --originalFirstThunk--> the matching names.
//
// All positions are relative virtual addresses: offsets from the image base.

inline constexpr std::uint16_t dosSignature = 0x5A4D;        // "MZ"
inline constexpr std::uint32_t ntSignature = 0x00004550;     // "PE\0\0"
inline constexpr std::uint16_t optionalHeaderPe32 = 0x010B;  // PE32, not PE32+
inline constexpr int importDirectoryIndex = 1;
inline constexpr std::uint32_t importByOrdinal = 0x80000000u;

struct DosHeader {
  std::uint16_t magic;  // dosSignature
  std::uint16_t unused[29];
  std::int32_t ntHeadersOffset;  // e_lfanew, at byte 0x3C
};
static_assert(sizeof(DosHeader) == 64);

struct FileHeader {
  std::uint16_t machine;
  std::uint16_t sectionCount;
  std::uint32_t timeDateStamp;
  std::uint32_t symbolTable;
  std::uint32_t symbolCount;
  std::uint16_t optionalHeaderSize;
  std::uint16_t characteristics;
};
static_assert(sizeof(FileHeader) == 20);

struct DataDirectory {
  std::uint32_t address;  // relative virtual address
  std::uint32_t size;
};

struct OptionalHeader32 {
  std::uint16_t magic;  // optionalHeaderPe32
  std::uint8_t linkerVersion[2];
  std::uint32_t codeSize;
  std::uint32_t initializedDataSize;
  std::uint32_t uninitializedDataSize;
  std::uint32_t entryPoint;
  std::uint32_t codeBase;
  std::uint32_t dataBase;
  std::uint32_t imageBase;
  std::uint32_t sectionAlignment;
  std::uint32_t fileAlignment;
  std::uint16_t versions[6];
  std::uint32_t win32Version;
  std::uint32_t imageSize;
  std::uint32_t headersSize;
  std::uint32_t checkSum;
  std::uint16_t subsystem;
  std::uint16_t dllCharacteristics;
  std::uint32_t stackReserve;
  std::uint32_t stackCommit;
  std::uint32_t heapReserve;
  std::uint32_t heapCommit;
  std::uint32_t loaderFlags;
  std::uint32_t directoryCount;
  DataDirectory directories[16];
};
static_assert(sizeof(OptionalHeader32) == 224);

struct NtHeaders32 {
  std::uint32_t signature;  // ntSignature
  FileHeader fileHeader;
  OptionalHeader32 optionalHeader;
};
static_assert(sizeof(NtHeaders32) == 248);

// One per imported DLL; the list ends with an all-zero descriptor.
struct ImportDescriptor {
  std::uint32_t originalFirstThunk;  // names (or ordinals), one 32-bit entry per import
  std::uint32_t timeDateStamp;
  std::uint32_t forwarderChain;
  std::uint32_t name;        // the DLL's name, zero-terminated
  std::uint32_t firstThunk;  // the import address table: the addresses the loader wrote
};
static_assert(sizeof(ImportDescriptor) == 20);

// A name entry points to a 16-bit hint followed by the zero-terminated name.
inline constexpr std::uint32_t importNameOffset = 2;

}  // namespace syllabix::windows
