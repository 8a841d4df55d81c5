// The call benchmark's core: texts, the call through the simulated host,
// the timed parts and the heap of one call.
#include "bench/call_benchmark_core.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "engine/alphabet.h"
#include "engine/builtin_patterns.h"
#include "engine/module_heap.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_file.h"
#include "engine/pattern_sources.h"
#include "frame/host/scripting_instance.h"
#include "frame/instances.h"
#include "frame/interface_objects.h"
#include "scripting/hyphenate_method.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"
#include "scripting/text_hyphenation.h"

namespace syllabix::bench {
namespace {

using Clock = std::chrono::steady_clock;

// UTF-8 in Latin-1; a character beyond Latin-1, or a byte that is no
// proper UTF-8, becomes '?'.
std::string utf8ToLatin1(const std::string& utf8) {
  // Each step handles one whole sequence and adds one byte. "ä" is C3 A4: (0x03 << 6) | 0x24 gives
  // E4. The quote E2 80 9E gives a single '?', not three.
  std::string latin1;
  latin1.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      latin1 += static_cast<char>(lead);
      continue;
    }
    std::size_t trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    std::size_t end = i + 1;
    // Stops at the first byte that is no continuation byte, so a sequence cut short does not
    // swallow the character after it: E2 80 41 gives '?' and then 'A'.
    while (end < utf8.size() && end <= i + trailing && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
      ++end;
    }
    // C3 is the highest lead byte whose two-byte characters still fit in Latin-1; C4 80 is already
    // U+0100.
    if (trailing == 1 && end == i + 2 && lead <= 0xC3) {
      latin1 += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
    } else {
      latin1 += '?';
    }
    // The loop's own ++i then lands on end, the first byte not yet read.
    i = end - 1;
  }
  return latin1;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}  // namespace

// The scripting instance takes its services from the host as Director
// offers them; the interface object is frame's, with frame's table.
struct CallSite::Host {
  // Members are destroyed in reverse order, so the call record goes before the host it was made
  // with.
  simulated::SimulatedHost host;
  InstanceHeader* instance = nullptr;
  InterfaceObject* object = nullptr;
  std::unique_ptr<simulated::SimulatedCall> call;
};

std::string readProse(const std::string& fortunesDirectory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty range instead of an
  // exception, and the prose comes out empty.
  for (const auto& entry : std::filesystem::directory_iterator(fortunesDirectory, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() == ".u8" && path.stem() != "asciiart") files.push_back(path);
  }
  // The directory's order is unspecified; sorting gives the same text on every run over the same
  // files.
  std::sort(files.begin(), files.end());
  std::string prose;
  for (const auto& path : files) prose += utf8ToLatin1(readFile(path));
  return prose;
}

std::string proseOfLength(const std::string& prose, std::size_t length) {
  std::string text;
  // An empty prose would add nothing in each round, and the loop below would never end. With 400
  // bytes of prose and a length of 1024 it appends 400, 400 and 224.
  if (prose.empty()) return text;
  text.reserve(length);
  while (text.size() < length) text.append(prose, 0, std::min(prose.size(), length - text.size()));
  return text;
}

bool writeBuiltinPatternFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  for (const char* const* entry = builtinPatterns; *entry != nullptr; ++entry) {
    std::fputs(*entry, file);
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
}

// Only names the file; the caller creates and removes it. The process id keeps programs running
// side by side apart, and the current directory stands in when there is no temporary one.
std::string temporaryPatternFilePath(const char* program) {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) directory = ".";
  return (directory / (std::string(program) + "_" + std::to_string(getpid()) + ".pat")).string();
}

// These settings are shared by everything measured here, so the functions below set them again
// before they build or walk. CallSite::call() does not: its caller must do it first.
void useBenchmarkSettings() {
  hyphenationSettings.hyphenChar = '+';
  hyphenationSettings.patternFilePath[0] = '\0';
  hyphenationSettings.leftMin = 2;
  hyphenationSettings.rightMin = 2;
}

CallSite::CallSite(const std::string& text, const std::string& patternFilePath)
    : host_(std::make_unique<Host>()), textLength_(text.size()) {
  Host& h = *host_;
  h.instance = h.host.newInstance(sizeof(ScriptingClassInstance));
  if (createScriptingInstance(h.instance) != statusOk || makeScriptingInterface(h.instance, &h.object) != statusOk) {
    // Without an interface object, call() answers statusRefused, so a failed setup shows up at the
    // first call.
    h.object = nullptr;
  }
  std::vector<simulated::Value> arguments{text, std::string("+")};
  if (!patternFilePath.empty()) arguments.push_back(patternFilePath);
  h.call = std::make_unique<simulated::SimulatedCall>(h.host, methodHyphenate, arguments);
  h.host.clearLog();
}

CallSite::~CallSite() { close(); }

// Undoes the constructor in reverse: the interface object before the instance it was made from.
// The null instance makes a second close() do nothing. Host and record stay, so problems() can
// still be asked afterwards.
void CallSite::close() {
  Host& h = *host_;
  if (h.instance == nullptr) return;
  if (h.object != nullptr) interfaceRelease(h.object);
  h.object = nullptr;
  destroyScriptingInstance(h.instance);
  h.host.deleteInstance(h.instance);
  h.instance = nullptr;
}

HostStatus CallSite::call() {
  Host& h = *host_;
  if (h.object == nullptr) return statusRefused;
  const HostStatus status = h.object->ops.scripting->call(h.object, &h.call->record);
  h.host.clearLog();
  return status;
}

std::string CallSite::resultText() const {
  const simulated::Value result = host_->host.valueOf(host_->call->record.result);
  // The pointer leads into the local copy, so the text is copied out before that goes. A result
  // that is no text reads the same as an empty one.
  const auto* text = std::get_if<std::string>(&result);
  return text != nullptr ? *text : std::string();
}

std::vector<std::string> CallSite::problems() const { return host_->host.problems(); }

RepeatedCall::RepeatedCall(const std::string& text, const std::string& patternFilePath)
    : text_(text), patternFilePath_(patternFilePath) {}

double RepeatedCall::timedCall() {
  // At 10 MB a call counts as about 40 MB against the limit of 64 MB, so every third call gets a
  // new site.
  if (site_ == nullptr || keptBytes_ > resultBytesKept) {
    // Frees the old host with its kept results before the new one is made, so that the two never
    // take memory together.
    site_.reset();
    site_ = std::make_unique<CallSite>(text_, patternFilePath_);
    keptBytes_ = 0;
  }
  useBenchmarkSettings();
  const auto start = Clock::now();
  const HostStatus status = site_->call();
  const double seconds = secondsSince(start);
  // The host keeps every result value: counted on the large side.
  keptBytes_ += 4 * text_.size() + 256;
  return status == statusOk ? seconds : -1;
}

// A failed build still fills in both times, so callers must look at built before they use them.
TrieTimes timeTrieBuildAndRelease(const std::string& patternFilePath) {
  useBenchmarkSettings();
  const auto start = Clock::now();
  PatternTrie* trie = buildCallTrie(patternFilePath.empty() ? nullptr : patternFilePath.c_str(), moduleSink()).trie;
  const auto built = Clock::now();
  freeTrie(trie);
  const auto released = Clock::now();
  return {std::chrono::duration<double>(built - start).count(), std::chrono::duration<double>(released - built).count(),
          trie != nullptr};
}

// Keeps only a reference to the text, which must outlive this object. A text of 10 bytes gets 21
// bytes of output and 13 of frame.
TextWalk::TextWalk(const std::string& text) : text_(text), output_(2 * text.size() + 1), frame_(text.size() + 3) {
  useBenchmarkSettings();
  trie_ = buildCallTrie(nullptr, moduleSink()).trie;
}

TextWalk::~TextWalk() { freeTrie(trie_); }

// Needs ready() to be true, as the trie is dereferenced. Each walk writes over the same output
// from its start, so no allocation of that buffer is timed.
double TextWalk::timedWalk() {
  useBenchmarkSettings();
  OutputText output{output_.data(), 0};
  const auto start = Clock::now();
  hyphenateWords(output, *trie_, text_.data(), text_.size(), frame_.data(), text_.size(), wordStyleOf(hyphenationSettings), moduleSink());
  return secondsSince(start);
}

std::size_t trieHeapBytes(const std::string& patternFilePath) {
  useBenchmarkSettings();
  const std::size_t before = moduleHeapStats().liveBytes;
  PatternTrie* trie = buildCallTrie(patternFilePath.empty() ? nullptr : patternFilePath.c_str(), moduleSink()).trie;
  // Taken while the trie is still alive: the difference is what it holds, without blocks the build
  // has already given back.
  const std::size_t bytes = moduleHeapStats().liveBytes - before;
  freeTrie(trie);
  return trie != nullptr ? bytes : 0;
}

std::size_t automatonHeapBytes(const std::string& patternFilePath, std::size_t textBytes) {
  useBenchmarkSettings();
  PatternTrie* trie = buildCallTrie(patternFilePath.empty() ? nullptr : patternFilePath.c_str(), moduleSink()).trie;
  if (trie == nullptr) return 0;
  // Read after the trie is built, so that its bytes are not counted; the peak also catches what
  // the automaton's build takes only for a while.
  const std::size_t before = moduleHeapStats().liveBytes;
  resetHeapPeak();
  PatternAutomaton* automaton = automatonForText(*trie, textBytes);
  const std::size_t bytes = automaton != nullptr ? moduleHeapStats().peakBytes - before : 0;
  // The automaton lies over the trie's nodes, so it goes first.
  freeAutomaton(automaton);
  freeTrie(trie);
  return bytes;
}

CallHeap measureCallHeap(const std::string& text, const std::string& patternFilePath) {
  const std::size_t length = text.size();
  // The text's share is 4 x length + 5: 45 bytes for 10, 4101 for 1024. Both helpers run here,
  // before the measured call, because they use the heap and one resets its peak.
  CallHeap heap{0, (2 * length + 1) + (length + 1) + (length + 3), trieHeapBytes(patternFilePath),
                automatonHeapBytes(patternFilePath, length)};
  CallSite site(text, patternFilePath);
  useBenchmarkSettings();
  // The site already exists at this point, so what its setup took from the module heap is left out
  // of the peak.
  const std::size_t before = moduleHeapStats().liveBytes;
  resetHeapPeak();
  // A call that fails leaves peakBytes at 0.
  if (site.call() == statusOk) heap.peakBytes = moduleHeapStats().peakBytes - before;
  return heap;
}

}  // namespace syllabix::bench
