// The one definition of every piece of the plug-in's module-wide state.
#include "scripting/module_state.h"

namespace syllabix {

HyphenationSettings hyphenationSettings = loadTimeSettings;
int showDiagnostics = 1;
CallInProgress callInProgress = CallInProgress::none;

}  // namespace syllabix
