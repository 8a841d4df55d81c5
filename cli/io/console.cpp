#include "cli/io/console.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
__declspec(dllimport) int __stdcall GetConsoleMode(void* console, unsigned long* mode);
__declspec(dllimport) int __stdcall WriteConsoleW(void* console, const void* units, unsigned long count,
                                                  unsigned long* written, void* reserved);
}
#endif

namespace syllabix::cli {
namespace {

// Windows-1252's characters at 0x80 to 0x9F.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

unsigned long windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : byte;
}

#if defined(_WIN32)
namespace {

char16_t windows1252Of(unsigned char byte) { return static_cast<char16_t>(windows1252CodePoint(byte)); }

// What a stream's console needs between writes: the handle it was found
// for, whether that is a console, and a UTF-8 character cut by the end of
// the last write. Written and read by writesToConsole and writeOutput.
struct ConsoleState {
  void* handle = nullptr;
  bool known = false;
  bool console = false;
  char carried[4] = {};
  std::size_t carriedLength = 0;
};
ConsoleState outputState, errorState;

ConsoleState* stateOf(std::FILE* stream) {
  if (stream == stdout) return &outputState;
  if (stream == stderr) return &errorState;
  return nullptr;
}

// The state for stream's handle now: -o puts another file behind
// standard output.
ConsoleState* consoleStateOf(std::FILE* stream) {
  ConsoleState* state = stateOf(stream);
  if (state == nullptr) return nullptr;
  void* handle = reinterpret_cast<void*>(_get_osfhandle(_fileno(stream)));
  if (!state->known || state->handle != handle) {
    unsigned long mode = 0;
    state->handle = handle;
    state->known = true;
    state->console = handle != reinterpret_cast<void*>(-1) && GetConsoleMode(handle, &mode) != 0;
    state->carriedLength = 0;
  }
  return state->console ? state : nullptr;
}

void appendUnits(std::vector<char16_t>& units, unsigned long codePoint) {
  if (codePoint < 0x10000) {
    units.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// The characters of bytes, the carried ones first; a character cut by the
// end is carried to the next write.
std::vector<char16_t> charactersOf(ConsoleState& state, std::string_view bytes, syllabix_encoding encoding) {
  std::vector<char16_t> units;
  units.reserve(bytes.size() + state.carriedLength);
  if (encoding == SYLLABIX_LATIN1) {
    for (char c : bytes) units.push_back(windows1252Of(static_cast<unsigned char>(c)));
    return units;
  }
  std::string text(state.carried, state.carriedLength);
  text.append(bytes);
  state.carriedLength = 0;
  for (std::size_t p = 0; p < text.size();) {
    unsigned long codePoint = 0;
    int incomplete = 0;
    const std::size_t length = syllabix_utf8_decode(text.data() + p, text.size() - p, &codePoint, &incomplete);
    if (length > 0) {
      appendUnits(units, codePoint);
      p += length;
    } else if (incomplete != 0) {
      state.carriedLength = text.size() - p;
      for (std::size_t k = 0; k < state.carriedLength; ++k) state.carried[k] = text[p + k];
      break;
    } else {
      units.push_back(windows1252Of(static_cast<unsigned char>(text[p++])));
    }
  }
  return units;
}

bool writeToConsole(ConsoleState& state, const std::vector<char16_t>& units) {
  constexpr std::size_t piece = 8 * 1024;  // a console takes a limited write at once
  for (std::size_t done = 0; done < units.size();) {
    const unsigned long count = static_cast<unsigned long>(std::min(piece, units.size() - done));
    unsigned long written = 0;
    if (WriteConsoleW(state.handle, units.data() + done, count, &written, nullptr) == 0 || written == 0) {
      errno = EIO;
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

bool writesToConsole(std::FILE* stream) { return consoleStateOf(stream) != nullptr; }

bool writeOutput(std::FILE* stream, std::string_view bytes, syllabix_encoding encoding) {
  if (bytes.empty()) return true;
  ConsoleState* state = consoleStateOf(stream);
  if (state == nullptr) return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  // What the stream's buffer holds comes first.
  if (std::fflush(stream) != 0) return false;
  return writeToConsole(*state, charactersOf(*state, bytes, encoding));
}
#else
bool writesToConsole(std::FILE*) { return false; }

bool writeOutput(std::FILE* stream, std::string_view bytes, syllabix_encoding) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}
#endif

}  // namespace syllabix::cli
