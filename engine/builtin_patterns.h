// The built-in German pattern set: 5,719 patterns in their written notation,
// Latin-1, closed by an empty slot: the plug-in's set, built by
// buildCallTrie and buildTableTrie, and the tool's default.
#pragma once

#include <cstddef>

namespace syllabix {

inline constexpr std::size_t builtinSlotCount = 5720;

// Slots 0 to 5,718 hold the patterns; the last slot is none and ends the set.
extern const char* const builtinPatterns[builtinSlotCount];

}  // namespace syllabix
