// Checks on the module heap that several tests make: an action run once
// with each request in turn refused, so that a test sees every way out of
// memory can end, with every block and byte back after each run; and the
// peak an action reaches on a short and a long input, for storage that must
// not grow with its input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/module_heap.h"

namespace syllabix::testing {

// What one run of the action was given.
struct RefusedRequest {
  std::uint64_t number;  // the request refused, counted from 1 at the run's start
  bool reached;          // the run made that request: it was refused something
};

// Calls action() with request 1, 2, ... refused (and every later one too
// when refuseLater), then check(outcome, refused) with what action
// returned, then checks that the heap holds what it held before the run.
// Stops after the first run that did not reach its refused request: that
// run went through whole.
template <typename Action, typename Check>
void refuseEachRequest(Action&& action, Check&& check, bool refuseLater = false) {
  for (std::uint64_t number = 1;; ++number) {
    const ModuleHeapStats before = moduleHeapStats();
    failHeapRequest(number, refuseLater);
    auto outcome = action();
    const RefusedRequest refused{number, moduleHeapStats().requests - before.requests >= number};
    failHeapRequest(0);
    check(outcome, refused);
    EXPECT_EQ(moduleHeapStats().liveBlocks, before.liveBlocks) << "request " << number;
    EXPECT_EQ(moduleHeapStats().liveBytes, before.liveBytes) << "request " << number;
    if (!refused.reached) return;
  }
}

// The heap's peak above what was live, while filter(input) runs on an
// input of opening and then unit repeated to 64 KiB, and on one to 1 MiB.
struct StoragePeaks {
  std::size_t shortInput;
  std::size_t longInput;
};
template <typename Filter>
StoragePeaks storagePeaks(const std::string& opening, const std::string& unit, Filter&& filter) {
  std::size_t peaks[2] = {};
  for (int size = 0; size < 2; ++size) {
    std::string input = opening;
    while (input.size() < (size == 0 ? 64u : 1024u) * 1024u) input += unit;
    const std::size_t live = moduleHeapStats().liveBytes;
    resetHeapPeak();
    filter(input);
    peaks[size] = moduleHeapStats().peakBytes - live;
  }
  return {peaks[0], peaks[1]};
}

}  // namespace syllabix::testing
