// The Windows test host: a 32-bit console program that loads a module the
// way a host does (LoadLibraryA, then GetProcAddress by name), catches every
// message box the module shows, and runs one journey of checks against it.
// It runs under wine; the pattern files it writes go to the current
// directory.
//
//   windows_test_host.exe probe message_probe.dll
//
// Exits 0 when every check holds, 1 otherwise, 2 when the module cannot be
// loaded at all.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/message_box_capture.h"
#include "tests/windows/win32_declarations.h"

namespace syllabix::windows {
namespace {

using ProbeReportMessageFn = void(__stdcall*)(const char* text);
using ProbeHyphenateTextFn = std::int32_t(__stdcall*)(const char* text, char hyphenChar,
                                                      const char* patternFilePath, char* output,
                                                      std::uint32_t capacity);

int failedChecks = 0;
int passedChecks = 0;

void check(bool holds, const std::string& what) {
  if (holds) {
    ++passedChecks;
  } else {
    ++failedChecks;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
}

bool writeFile(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Every caught box must be the module's reportMessage: no owner, "INFO", OK.
void checkMessages(const std::string& label, const std::vector<std::string>& expected) {
  const std::vector<CaughtMessage>& caught = caughtMessages();
  check(caught.size() == expected.size(), label + ": " + std::to_string(caught.size()) +
                                              " message boxes, expected " +
                                              std::to_string(expected.size()));
  for (std::size_t i = 0; i < caught.size() && i < expected.size(); ++i) {
    const CaughtMessage& box = caught[i];
    check(box.text == expected[i],
          label + ": text \"" + box.text + "\", expected \"" + expected[i] + "\"");
    check(box.caption == "INFO", label + ": caption \"" + box.caption + "\"");
    check(box.owner == nullptr, label + ": the box has an owner window");
    check(box.flags == messageBoxOk, label + ": flags " + std::to_string(box.flags));
  }
}

struct HyphenationCase {
  const char* label;
  const char* text;  // Latin-1
  char hyphenChar;
  const char* patternFilePath;
  std::int32_t resultCode;
  const char* expected;  // the output when resultCode is 0
  std::vector<std::string> messages;
};

void runProbeJourney(ModuleHandle module) {
  check(catchMessageBoxes(module) == 1, "the MessageBoxA import of the module is caught");

  auto reportMessage =
      reinterpret_cast<ProbeReportMessageFn>(GetProcAddress(module, "ProbeReportMessage"));
  auto hyphenateText =
      reinterpret_cast<ProbeHyphenateTextFn>(GetProcAddress(module, "ProbeHyphenateText"));
  if (reportMessage == nullptr || hyphenateText == nullptr) {
    check(false, "the module exports ProbeReportMessage and ProbeHyphenateText");
    return;
  }

  clearCaughtMessages();
  reportMessage("Error: out of memory");
  checkMessages("reportMessage", {"Error: out of memory"});

  check(writeFile("probe-crlf-patterns.txt", "n1d\r\n"), "writing probe-crlf-patterns.txt");
  check(writeFile("probe-unended-patterns.txt", "n1d"), "writing probe-unended-patterns.txt");
  // Latin-1 bytes written in octal: \337 is ß, \374 is ü, \255 the soft hyphen.
  // clang-format off
  const HyphenationCase cases[] = {
      {"built-in set", "Silbentrennung, bitte.", '+', "", 0, "Sil+ben+tren+nung, bit+te.", {}},
      {"Latin-1 letters", "Stra\337enbahnhaltestelle, Gr\374\337e aus M\374nchen.", '-', "", 0,
       "Stra-\337en-bahn-hal-te-stel-le, Gr\374-\337e aus M\374n-chen.", {}},
      {"soft hyphen", "Silbentrennung", '\255', "", 0, "Sil\255ben\255tren\255nung", {}},
      {"CR LF pattern file", "Kinder und Hunde.", '-', "probe-crlf-patterns.txt", 0,
       "Kin-der und Hun-de.", {}},
      {"pattern file without a last line ending", "Kinder", '-', "probe-unended-patterns.txt", 0,
       "Kin-der", {"WARNING: pattern may be truncated"}},
      {"missing pattern file", "Kinder", '-', "no-such-patterns.txt", 2, "",
       {"Error: can't open pattern file"}},
      {"empty text", "", '+', "", 1, "", {"Error: text is empty!"}},
  };
  // clang-format on
  for (const HyphenationCase& c : cases) {
    clearCaughtMessages();
    char output[256] = "";
    std::int32_t resultCode =
        hyphenateText(c.text, c.hyphenChar, c.patternFilePath, output, sizeof output);
    check(resultCode == c.resultCode, std::string(c.label) + ": result code " +
                                          std::to_string(resultCode) + ", expected " +
                                          std::to_string(c.resultCode));
    if (c.resultCode == 0) {
      check(std::string(output) == c.expected,
            std::string(c.label) + ": \"" + output + "\", expected \"" + c.expected + "\"");
    }
    checkMessages(c.label, c.messages);
  }
}

}  // namespace
}  // namespace syllabix::windows

int main(int argc, char** argv) {
  using namespace syllabix::windows;
  const std::string journey = argc == 3 ? argv[1] : "";
  if (journey != "probe") {
    std::fprintf(stderr, "usage: windows_test_host probe MODULE\n");
    return 2;
  }
  ModuleHandle module = LoadLibraryA(argv[2]);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[2], GetLastError());
    return 2;
  }
  runProbeJourney(module);
  check(FreeLibrary(module) != 0, "FreeLibrary");
  std::printf("%d checks passed, %d failed\n", passedChecks, failedChecks);
  return failedChecks == 0 ? 0 : 1;
}
