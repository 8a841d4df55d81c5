// Script result codes: integers written into a call's result value in place
// of the text.
#pragma once

#include <cstdint>

namespace syllabix {

inline constexpr std::int32_t resultEmptyText = 1;
inline constexpr std::int32_t resultPatternFileUnreadable = 2;
inline constexpr std::int32_t resultConversionFailed = 10;

}  // namespace syllabix
