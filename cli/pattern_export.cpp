#include "cli/pattern_export.h"

#include "cli/exit_status.h"
#include "cli/pattern_sets.h"
#include "cli/tool_messages.h"

namespace syllabix::cli {

bool writeBuiltinPatterns(std::FILE* out) {
  const char* const* table = patternSetInUse().table;
  for (std::size_t slot = 0; table[slot] != nullptr; ++slot) {
    if (std::fputs(table[slot], out) == EOF || std::fputc('\n', out) == EOF) return false;
  }
  return std::fflush(out) == 0;
}

int exportPatterns(const CommandLine&) {
  if (writeBuiltinPatterns(stdout)) return exitOk;
  reportCantWrite();
  return exitFailure;
}

}  // namespace syllabix::cli
