// Catches the message boxes that a loaded module shows. Under wine without
// a display MessageBoxA returns at once, and on a desktop a real box would
// hold the test, so the module's import address table entry for USER32's
// MessageBoxA is pointed at a recorder that keeps the arguments and answers
// IDOK. Only calls through that entry are seen: a module that looks the
// function up for itself at run time would not be caught.
#pragma once

#include <string>
#include <vector>

#include "tests/windows/win32_declarations.h"

namespace syllabix::windows {

inline constexpr unsigned int messageBoxOk = 0x00000000;  // MB_OK
inline constexpr int answerOk = 1;                        // IDOK

struct CaughtMessage {
  std::string text;
  std::string caption;
  void* owner;
  unsigned int flags;
};

// Points the module's MessageBoxA import at the recorder. Returns the number
// of entries patched: 0 when the module imports no MessageBoxA or its image
// is not a PE32 image.
int catchMessageBoxes(ModuleHandle module);

const std::vector<CaughtMessage>& caughtMessages();
void clearCaughtMessages();

}  // namespace syllabix::windows
