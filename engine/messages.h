// Every text the module shows through reportMessage, named once. The code,
// the tests and the fuzz targets use these names; the texts are the user's,
// so they stay exactly as written here.
#pragma once

namespace syllabix {

inline constexpr const char messageOutOfMemory[] = "Error: out of memory";
inline constexpr const char messageTextIsEmpty[] = "Error: text is empty!";
inline constexpr const char messageCantOpenPatternFile[] = "Error: can't open pattern file";
inline constexpr const char messageUnknownError[] = "Error: Unknown error!";
inline constexpr const char messagePatternMayBeTruncated[] = "WARNING: pattern may be truncated";
inline constexpr const char messageBuiltinPatternTooLong[] = "WARNING: pattern longer then chars found";

}  // namespace syllabix
