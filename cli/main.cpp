// syllabix: German hyphenation on the command line, by the same engine as
// the plug-in. Parses the command line and runs the action it names.
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/tool_messages.h"

int main(int argc, char** argv) {
  using namespace syllabix::cli;
#if defined(_WIN32)
  // Bytes in and bytes out: no CR LF translation and no end at Ctrl-Z, so
  // that Latin-1 and UTF-8 pass unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  installToolMessages();
  CommandLine commandLine;
  std::string problem;
  if (!parseCommandLine(argc, argv, commandLine, problem)) {
    reportUsageError(problem);
    return exitUsage;
  }
  int status = commandLine.action(commandLine);
  // An "Error: " message (storage refused, say) fails a run that went on.
  if (status == exitOk && errorReported()) status = exitFailure;
  return status;
}
