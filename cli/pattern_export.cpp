#include "cli/pattern_export.h"

#include "cli/exit_status.h"
#include "cli/tool_messages.h"
#include "engine/module_state.h"

namespace syllabix::cli {

bool writeBuiltinPatterns(std::FILE* out) {
  for (std::size_t slot = 0; builtinPatternTable[slot] != nullptr; ++slot) {
    if (std::fputs(builtinPatternTable[slot], out) == EOF || std::fputc('\n', out) == EOF) return false;
  }
  return std::fflush(out) == 0;
}

int exportPatterns(const CommandLine&) {
  if (writeBuiltinPatterns(stdout)) return exitOk;
  reportCantWrite();
  return exitFailure;
}

}  // namespace syllabix::cli
