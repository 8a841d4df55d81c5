// reportMessage on Windows: a modal message box with no owner window, the
// caption "INFO" and a single OK button.
#include "engine/report_message.h"

extern "C" __declspec(dllimport) int __stdcall MessageBoxA(void* ownerWindow, const char* text,
                                                           const char* caption, unsigned int flags);

namespace syllabix {
namespace {
constexpr unsigned int messageBoxOk = 0x00000000;  // MB_OK
}

void reportMessage(const char* text) { MessageBoxA(nullptr, text, "INFO", messageBoxOk); }

InstalledSink installMessageSink(MessageSink, void*) { return {nullptr, nullptr}; }

}  // namespace syllabix
