// Blocks carry a 16-byte header with their size, so that the heap can count
// live bytes and a leak shows up in moduleHeapStats.
#include "engine/module_heap.h"

#include <cstdlib>
#include <limits>

#include "engine/messages.h"
#include "engine/report_message.h"

namespace syllabix {
namespace {

constexpr std::size_t headerSize = 16;

// Written by checkedAlloc and releaseBlock; read by moduleHeapStats.
ModuleHeapStats heapStats = {};
// Written by failHeapRequest; read by checkedAlloc.
std::uint64_t failingRequest = 0;
bool failingFromThenOn = false;

bool requestRefusedByTest() {
  if (failingRequest == 0) return false;
  if (heapStats.requests == failingRequest) return true;
  return failingFromThenOn && heapStats.requests > failingRequest;
}

}  // namespace

void* checkedAlloc(std::size_t size) {
  ++heapStats.requests;
  void* raw = nullptr;
  if (!requestRefusedByTest() && size <= std::numeric_limits<std::size_t>::max() - headerSize) {
    raw = std::malloc(size + headerSize);
  }
  if (raw == nullptr) {
    reportMessage(messageOutOfMemory);
    return nullptr;
  }
  *static_cast<std::size_t*>(raw) = size;
  ++heapStats.liveBlocks;
  heapStats.liveBytes += size;
  if (heapStats.liveBytes > heapStats.peakBytes) heapStats.peakBytes = heapStats.liveBytes;
  return static_cast<unsigned char*>(raw) + headerSize;
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  void* raw = static_cast<unsigned char*>(block) - headerSize;
  --heapStats.liveBlocks;
  heapStats.liveBytes -= *static_cast<std::size_t*>(raw);
  std::free(raw);
}

ModuleHeapStats moduleHeapStats() { return heapStats; }

void resetHeapPeak() { heapStats.peakBytes = heapStats.liveBytes; }

void failHeapRequest(std::uint64_t requestNumber, bool failAll) {
  failingRequest = requestNumber == 0 ? 0 : heapStats.requests + requestNumber;
  failingFromThenOn = failAll;
}

}  // namespace syllabix
