// The one definition of every piece of the plug-in's module-wide state.
#include "scripting/module_state.h"

namespace syllabix {

HyphenationSettings hyphenationSettings = loadTimeSettings;
bool showDiagnostics = true;
CallInProgress callInProgress = CallInProgress::none;

}  // namespace syllabix
