// A stand-in module for the Windows test host while the real entry points
// do not exist: built like syllabix.x32 (the engine and scripting libraries,
// static runtimes, an export list of plain names for __stdcall functions)
// and exporting two functions that reach reportMessage and hyphenateText.
// It takes no part in the product.
#include <cstdint>
#include <cstring>

#include "engine/module_heap.h"
#include "engine/module_state.h"
#include "engine/report_message.h"
#include "frame/calling_convention.h"
#include "scripting/text_hyphenation.h"

namespace {
constexpr std::int32_t probeOutputTooSmall = -2;
}

extern "C" {

void SYLLABIX_HOSTCALL ProbeReportMessage(const char* text) { syllabix::reportMessage(text); }

// One hyphenate call without a host: the hyphen character and the pattern
// file path (empty: the built-in set) become the settings, the text is
// hyphenated, and on success the output is copied into the caller's
// capacity bytes. Answers the result code of hyphenateText, or
// probeOutputTooSmall.
std::int32_t SYLLABIX_HOSTCALL ProbeHyphenateText(const char* text, char hyphenChar,
                                                  const char* patternFilePath, char* output,
                                                  std::uint32_t capacity) {
  using namespace syllabix;
  hyphenationSettings.hyphenChar = hyphenChar;
  std::strncpy(hyphenationSettings.patternFilePath, patternFilePath, patternFilePathCapacity - 1);
  hyphenationSettings.patternFilePath[patternFilePathCapacity - 1] = '\0';
  patternOrdinal = 0;
  TextHyphenation result = hyphenateText(text);
  if (result.resultCode == 0) {
    if (result.length >= capacity) {
      result.resultCode = probeOutputTooSmall;
    } else {
      std::memcpy(output, result.text, result.length + 1);
    }
  }
  releaseBlock(result.text);
  return result.resultCode;
}

}  // extern "C"
