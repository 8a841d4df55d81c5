#include "cli/pattern_export.h"

#include "cli/exit_status.h"
#include "engine/builtin_patterns.h"
#include "cli/tool_messages.h"

namespace syllabix::cli {

bool writeBuiltinPatterns(std::FILE* out) {
  for (std::size_t slot = 0; builtinPatterns[slot] != nullptr; ++slot) {
    if (std::fputs(builtinPatterns[slot], out) == EOF || std::fputc('\n', out) == EOF) return false;
  }
  return std::fflush(out) == 0;
}

int exportPatterns(const CommandLine&) {
  if (writeBuiltinPatterns(stdout)) return exitOk;
  reportCantWrite();
  return exitFailure;
}

}  // namespace syllabix::cli
