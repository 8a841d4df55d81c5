// The journey of a host through a loaded module, by its exported entry
// points alone, with the simulated host: list the classes, look up both
// forms and make instances of the reported sizes, register (refused first
// for a host that is not "Director"), call every operation of the interface
// objects, run a series of hyphenate calls on two scripting instances (the
// built-in set with Latin-1 letters and the soft hyphen, pattern files with
// LF and with CR LF line endings in Latin-1, the minimums carried over, every
// error outcome of a call), meet the refusals of the entry points, release
// and destroy everything, and watch DllCanUnloadNow turn from statusBusy to
// statusOk. Every message must come in the call that shows it; none may come
// between calls. At the end nothing may be left with the host but the
// listing, which the journey then frees as the host would.
//
// Plain C++ without a test framework: the native end-to-end test and the
// Windows test host both run it. Its limits: it writes three pattern files
// into the directory it is given (and removes them at the end), it expects
// leftMin and rightMin of the module at 2, as they are when the module is
// loaded, and leaves them so.
#pragma once

#include <string>
#include <vector>

#include "frame/module_exports.h"

namespace syllabix::simulated {

// The five exports, as a host finds them by name.
struct ModuleEntryPoints {
  DllGetClassFormFn getClassForm;
  DllGetClassInfoFn getClassInfo;
  DllGetInterfaceFn getInterface;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
};

// The messages the module shows, as the host's platform catches them. A
// watch that also sees the form of each message (caption, owner, buttons)
// gives a message of the wrong form as more than its text, so that the
// journey's comparison fails on it.
class MessageWatch {
 public:
  virtual ~MessageWatch() = default;
  virtual void clear() = 0;
  virtual std::vector<std::string> messages() = 0;  // since the last clear, in order
};

// Every check that failed, each as one line; empty when the journey held.
// Each of notFiles names something that is no regular file (a folder, a
// device, a pipe nobody writes to) and must be answered as a pattern file
// that cannot be opened, at once.
std::vector<std::string> runModuleJourney(const ModuleEntryPoints& module, MessageWatch& messages,
                                          const std::string& directory,
                                          const std::vector<std::string>& notFiles = {});

}  // namespace syllabix::simulated
