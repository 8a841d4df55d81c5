// The tool's messages: every reportMessage text (the engine's and the
// tool's own) goes to standard error as one line prefixed with
// "syllabix: ". A message that begins with "Error: " is remembered, so
// that a run which reported one cannot end with status 0.
#pragma once

#include <string>

namespace syllabix::cli {

// Installs the sink on the engine's reportMessage.
void installToolMessages();

// True once an "Error: " message has been reported since installation.
bool errorReported();

// "Error: " + problem + "; try 'syllabix --help'", for usage errors.
void reportUsageError(const std::string& problem);

}  // namespace syllabix::cli
