// syllabix: German hyphenation on the command line, by the same engine as
// the plug-in. Parses the command line and runs the action it names.
#include <string>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/pattern_sets.h"
#include "cli/tool_messages.h"

int main(int argc, char** argv) {
  using namespace syllabix::cli;
  installToolMessages();
  CommandLine commandLine;
  std::string problem;
  if (!parseCommandLine(argc, argv, commandLine, problem)) {
    reportUsageError(problem);
    return exitUsage;
  }
  if (!commandLine.patternSet.empty()) usePatternSet(*findPatternSet(commandLine.patternSet));
  int status = commandLine.action(commandLine);
  // An "Error: " message (storage refused, say) fails a run that went on.
  if (status == exitOk && errorReported()) status = exitFailure;
  return status;
}
