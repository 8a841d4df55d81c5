#include <cstdint>

#include "alphabet.h"
#include "engine/alphabet.h"
#include "scripting/text_hyphenation.h"  // against the flow
#include "frame/host/host_status.h"  // against the flow
   #  include "cli/command_line.h"  // against the flow
// #include "frame/instances.h" is a comment, not an include
