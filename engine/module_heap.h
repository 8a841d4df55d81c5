// The module's own heap: every block of engine data and call buffers comes
// from allocateBlock and goes back through releaseBlock. A refused request
// yields no block and shows nothing; the caller reports it. The heap counts
// its blocks and bytes, and a test can make the Nth request fail.
//
// Safe from any number of threads at once: the counters are atomic, and
// the blocks come from the C library's malloc, which is thread-safe on
// glibc and with the Windows C runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace syllabix {

void* allocateBlock(std::size_t size);
void releaseBlock(void* block);

// A block of this heap that goes back when its holder goes.
struct BlockRelease {
  void operator()(void* block) const { releaseBlock(block); }
};
template <typename T>
using HeldBlock = std::unique_ptr<T, BlockRelease>;

struct ModuleHeapStats {
  std::uint64_t requests;    // every allocateBlock call, refused ones included
  std::uint64_t liveBlocks;  // taken and not yet released
  std::size_t liveBytes;
  std::size_t peakBytes;     // highest liveBytes since the last resetPeak
};

ModuleHeapStats moduleHeapStats();
void resetHeapPeak();

// Test hook: the request with this number (counted from 1 from now on) is
// refused, and so is every later one while failAll is set. 0 turns it off.
void failHeapRequest(std::uint64_t requestNumber, bool failAll = false);

}  // namespace syllabix
