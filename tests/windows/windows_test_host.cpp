// The Windows test host: a 32-bit console program that loads the module the
// way Director does (LoadLibraryA, then GetProcAddress for the five entry
// points by name), catches every message box the module shows, and runs the
// journey of tests/host/module_journey.cpp through it with the simulated
// host. It runs under wine; the journey's pattern files go to DIR. With
// script, it makes the hyphenate calls of a movie script instead
// (tests/host/movie_script.h), with MOVIE_DIR as `the moviePath`.
//
//   windows_test_host.exe journey syllabix.x32 DIR
//   windows_test_host.exe script syllabix.x32 SCRIPT MOVIE_DIR
//
// Prints every failure and exits 0 when the journey or the script holds, 1
// otherwise, 2 when the module cannot be loaded or lacks one of the five
// exports, or the script cannot be read.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/module_journey.h"
#include "tests/host/movie_script.h"
#include "tests/windows/message_box_capture.h"
#include "tests/windows/win32_declarations.h"

namespace syllabix::windows {
namespace {

// The caught boxes as the journey sees them: a box of reportMessage's form
// (caption "INFO", no owner window, MB_OK) as its text alone, any other box
// as its text and its form, so that the journey's comparison fails on it.
class CaughtMessages : public simulated::MessageWatch {
 public:
  void clear() override {
    seen_ += caughtMessages().size();
    clearCaughtMessages();
  }

  std::vector<std::string> messages() override {
    std::vector<std::string> texts;
    for (const CaughtMessage& box : caughtMessages()) {
      if (box.caption == "INFO" && box.owner == nullptr && box.flags == messageBoxOk) {
        texts.push_back(box.text);
      } else {
        char form[80];
        std::snprintf(form, sizeof form, "\" with owner %p and flags 0x%08X", box.owner, box.flags);
        texts.push_back(box.text + " (caption \"" + box.caption + form + ")");
      }
    }
    return texts;
  }

  std::size_t seen() const { return seen_ + caughtMessages().size(); }

 private:
  std::size_t seen_ = 0;
};

template <typename Function>
bool findExport(ModuleHandle module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(GetProcAddress(module, name));
  if (function == nullptr) std::fprintf(stderr, "the module does not export %s\n", name);
  return function != nullptr;
}

// Loads the module as Director does and finds its five exports; nothing
// when it can't.
ModuleHandle loadModule(const char* modulePath, simulated::ModuleEntryPoints& entryPoints) {
  ModuleHandle module = LoadLibraryA(modulePath);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", modulePath, GetLastError());
    return nullptr;
  }
  bool complete = findExport(module, "DllGetClassForm", entryPoints.getClassForm);
  complete = findExport(module, "DllGetClassInfo", entryPoints.getClassInfo) && complete;
  complete = findExport(module, "DllGetInterface", entryPoints.getInterface) && complete;
  complete = findExport(module, "DllGetClassObject", entryPoints.getClassObject) && complete;
  complete = findExport(module, "DllCanUnloadNow", entryPoints.canUnloadNow) && complete;
  return complete ? module : nullptr;
}

int runJourney(const char* modulePath, const std::string& directory) {
  simulated::ModuleEntryPoints entryPoints{};
  ModuleHandle module = loadModule(modulePath, entryPoints);
  if (module == nullptr) return 2;

  std::vector<std::string> failures;
  const int patched = catchMessageBoxes(module);
  if (patched != 1) {
    failures.push_back(std::to_string(patched) + " MessageBoxA imports of the module caught, expected 1");
  }
  // A pipe whose server never writes: a module that read it would wait for
  // ever (the test's time limit catches that). NUL, CON and the folder are
  // no disk files either, nor Z:\dev\zero under wine.
  const std::string pipe = "\\\\.\\pipe\\syllabix-journey";
  void* pipeServer = CreateNamedPipeA(pipe.c_str(), pipeAccessOutbound, 0, unlimitedPipeInstances, 4096, 4096, 0,
                                      nullptr);
  if (pipeServer == invalidHandle) failures.push_back("cannot make the pipe " + pipe);
  std::vector<std::string> notFiles = {"NUL", "CON", directory, "Z:\\dev\\zero"};
  if (pipeServer != invalidHandle) notFiles.push_back(pipe);
  CaughtMessages messages;
  for (const std::string& failure : simulated::runModuleJourney(entryPoints, messages, directory, notFiles)) {
    failures.push_back(failure);
  }
  if (pipeServer != invalidHandle) CloseHandle(pipeServer);
  if (FreeLibrary(module) == 0) failures.push_back("FreeLibrary fails (error " + std::to_string(GetLastError()) + ")");

  for (const std::string& failure : failures) std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
  std::printf("journey through %s: %u message boxes caught, %u failures\n", modulePath,
              static_cast<unsigned>(messages.seen()), static_cast<unsigned>(failures.size()));
  return failures.empty() ? 0 : 1;
}

int runScript(const char* modulePath, const char* scriptPath, const std::string& movieDirectory) {
  std::ifstream file(scriptPath, std::ios::binary);
  std::ostringstream script;
  script << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", scriptPath);
    return 2;
  }
  simulated::ModuleEntryPoints entryPoints{};
  ModuleHandle module = loadModule(modulePath, entryPoints);
  if (module == nullptr) return 2;
  std::vector<std::string> failures;
  const int patched = catchMessageBoxes(module);
  if (patched != 1) {
    failures.push_back(std::to_string(patched) + " MessageBoxA imports of the module caught, expected 1");
  }
  CaughtMessages messages;
  for (const std::string& failure :
       simulated::runMovieScript(entryPoints, messages, script.str(), movieDirectory + "\\")) {
    failures.push_back(failure);
  }
  if (FreeLibrary(module) == 0) failures.push_back("FreeLibrary fails (error " + std::to_string(GetLastError()) + ")");
  for (const std::string& failure : failures) std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
  std::printf("script %s through %s: %u failures\n", scriptPath, modulePath, static_cast<unsigned>(failures.size()));
  return failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace syllabix::windows

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "journey") return syllabix::windows::runJourney(argv[2], argv[3]);
  if (argc == 5 && std::string(argv[1]) == "script") return syllabix::windows::runScript(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: windows_test_host journey MODULE DIR\n"
               "       windows_test_host script MODULE SCRIPT MOVIE_DIR\n");
  return 2;
}
