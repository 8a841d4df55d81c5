// Blocks carry a 16-byte header with their size, so that the heap can count
// live bytes and a leak shows up in moduleHeapStats. The counters are
// atomic, so that threads that share a trie can take and give back their
// own blocks at once; the blocks themselves come from malloc and free.
#include "engine/module_heap.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace syllabix {
namespace {

constexpr std::size_t headerSize = 16;

// Written by allocateBlock and releaseBlock; read by moduleHeapStats.
std::atomic<std::uint64_t> requestCount{0};
std::atomic<std::uint64_t> liveBlockCount{0};
std::atomic<std::size_t> liveByteCount{0};
std::atomic<std::size_t> peakByteCount{0};
// Written by failHeapRequest; read by allocateBlock.
std::atomic<std::uint64_t> failingRequest{0};
std::atomic<bool> failingFromThenOn{false};

bool requestRefusedByTest(std::uint64_t request) {
  const std::uint64_t failing = failingRequest.load(std::memory_order_relaxed);
  if (failing == 0) return false;
  if (request == failing) return true;
  return failingFromThenOn.load(std::memory_order_relaxed) && request > failing;
}

void raisePeak(std::size_t live) {
  std::size_t peak = peakByteCount.load(std::memory_order_relaxed);
  while (live > peak && !peakByteCount.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

}  // namespace

void* allocateBlock(std::size_t size) {
  const std::uint64_t request = requestCount.fetch_add(1, std::memory_order_relaxed) + 1;
  void* raw = nullptr;
  if (!requestRefusedByTest(request) && size <= std::numeric_limits<std::size_t>::max() - headerSize) {
    raw = std::malloc(size + headerSize);
  }
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = size;
  liveBlockCount.fetch_add(1, std::memory_order_relaxed);
  raisePeak(liveByteCount.fetch_add(size, std::memory_order_relaxed) + size);
  return static_cast<unsigned char*>(raw) + headerSize;
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  void* raw = static_cast<unsigned char*>(block) - headerSize;
  liveBlockCount.fetch_sub(1, std::memory_order_relaxed);
  liveByteCount.fetch_sub(*static_cast<std::size_t*>(raw), std::memory_order_relaxed);
  std::free(raw);
}

ModuleHeapStats moduleHeapStats() {
  return {requestCount.load(), liveBlockCount.load(), liveByteCount.load(), peakByteCount.load()};
}

void resetHeapPeak() { peakByteCount.store(liveByteCount.load()); }

void failHeapRequest(std::uint64_t requestNumber, bool failAll) {
  failingFromThenOn.store(failAll);
  failingRequest.store(requestNumber == 0 ? 0 : requestCount.load() + requestNumber);
}

}  // namespace syllabix
