// The one definition of every piece of module-wide engine state.
#include "engine/module_state.h"

#include "engine/builtin_patterns.h"

namespace syllabix {

HyphenationSettings hyphenationSettings = loadTimeSettings;
std::int32_t symbolIndex[256] = {};
std::int32_t patternOrdinal = 0;
const char* const* builtinPatternTable = builtinPatterns;
std::FILE* patternFile = nullptr;
int showDiagnostics = 1;
CallInProgress callInProgress = CallInProgress::none;

}  // namespace syllabix
