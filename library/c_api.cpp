// The C API over the engine. Every entry point catches what could be
// thrown below it, so that nothing crosses into a C caller; a failure is a
// status and a message kept for the calling thread.
#include "syllabix/syllabix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/module_heap.h"
#include "engine/pattern_file.h"
#include "engine/pattern_sources.h"
#include "engine/set_image.h"
#include "engine/set_image_pack.h"
#include "library/patterns/pattern_import.h"
#include "library/set_handle.h"
#include "library/sets/named_sets.h"
#include "library/text/html_filter.h"
#include "library/text/hyphenator.h"
#include "library/text/text_breaks.h"

#if defined(_WIN32)
// A fiber-local slot, whose callback runs at a thread's end as a pthread
// key's destructor does; declared here so that no SDK header is needed.
extern "C" {
__declspec(dllimport) unsigned long __stdcall FlsAlloc(void(__stdcall* callback)(void*));
__declspec(dllimport) int __stdcall FlsSetValue(unsigned long slot, void* value);
}
#else
#include <pthread.h>
#endif

namespace {

using namespace syllabix;

constexpr std::size_t messageCapacity = library::messageCapacity;

}  // namespace

// Whether a handle is still open, for the threads that keep a message for
// it: they can tell without touching the handle, which may be gone. Held
// by the open handle and by each thread's message for it; the last holder
// frees it.
struct syllabix::library::HandleLife {
  std::atomic<std::size_t> holders;
  std::atomic<bool> closed;
};

namespace {

using library::HandleLife;

void letGo(HandleLife* life) {
  if (life->holders.fetch_sub(1) == 1) delete life;
}

}  // namespace


namespace {

// Starts at 1 because 0 marks a message slot that belongs to no handle; thread-local slots begin
// zeroed, so a handle numbered 0 would match them all.
std::atomic<std::uint64_t> nextSerial{1};

// The closed sets that SYLLABIX_CHECK_HANDLES keeps (set_handle.h), last first.
std::atomic<syllabix_set*> closedSets{nullptr};

#if !defined(SYLLABIX_ONE_THREAD)

// The message of a thread's last failed call on one handle. Written over
// in place by the next failure, so only the first failure on a handle in a
// thread allocates.
struct KeptMessage {
  explicit KeptMessage(HandleLife* handleLife) : life(handleLife) { life->holders.fetch_add(1); }
  KeptMessage(const KeptMessage&) = delete;
  KeptMessage& operator=(const KeptMessage&) = delete;
  ~KeptMessage() { letGo(life); }

  HandleLife* life;
  char text[messageCapacity] = {};
};

// The module heap as the allocator of a thread's messages, so that the heap
// counts them and a test can refuse them.
template <typename T>
struct ModuleHeapAllocator {
  using value_type = T;
  ModuleHeapAllocator() = default;
  template <typename U>
  ModuleHeapAllocator(const ModuleHeapAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* block = count <= SIZE_MAX / sizeof(T) ? allocateBlock(count * sizeof(T)) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { releaseBlock(block); }
  friend bool operator==(const ModuleHeapAllocator&, const ModuleHeapAllocator&) { return true; }
};

// A thread's messages, one for each handle it failed on, by the handle's
// serial. Only its thread reads or writes them, so no lock. The message
// for a handle goes when the thread closes it. The messages for handles
// that other threads closed go in a sweep, when the thread first fails on
// a handle while it holds twice as many messages as the last sweep left
// (and at least fewestToSweep): a thread holds at most twice as many
// messages as the open handles it failed on, or fewestToSweep, and a
// failure pays a constant share of the sweeps.
struct ThreadMessages {
  static constexpr std::size_t fewestToSweep = 64;

  std::unordered_map<std::uint64_t, KeptMessage, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                     ModuleHeapAllocator<std::pair<const std::uint64_t, KeptMessage>>>
      bySerial;
  std::size_t sweepAt = fewestToSweep;
};

// The thread's messages, made at its first failure and freed when it ends
// by the destructor of a key; the main thread's stay until the process
// ends. Not a thread_local object: glibc aborts when it has no memory to
// register such an object's destructor, and a key's destructor runs after
// those of the thread's thread_local objects, which may still close sets.
thread_local ThreadMessages* threadMessages;

void freeThreadMessages(void* messages) {
  threadMessages = nullptr;
  static_cast<ThreadMessages*>(messages)->~ThreadMessages();
  releaseBlock(messages);
}

// A key whose destructor runs at a thread's end with the value the thread
// gave it: a pthread key, or on Windows a fiber-local slot.
#if defined(_WIN32)
using ThreadKey = unsigned long;

void __stdcall freeThreadMessagesAtEnd(void* messages) {
  if (messages != nullptr) freeThreadMessages(messages);
}

bool makeThreadKey(ThreadKey& key) {
  key = FlsAlloc(freeThreadMessagesAtEnd);
  return key != 0xFFFFFFFFul;  // FLS_OUT_OF_INDEXES
}

bool setThreadValue(ThreadKey key, void* value) { return FlsSetValue(key, value) != 0; }
#else
using ThreadKey = pthread_key_t;

bool makeThreadKey(ThreadKey& key) { return pthread_key_create(&key, freeThreadMessages) == 0; }

bool setThreadValue(ThreadKey key, void* value) { return pthread_setspecific(key, value) == 0; }
#endif

// The key whose destructor frees a thread's messages, or none when the
// system had no key to give.
const ThreadKey* messagesKey() {
  static ThreadKey key;
  static const bool made = makeThreadKey(key);
  return made ? &key : nullptr;
}

// This thread's messages, made when there are none yet; none when memory
// or the key was refused.
ThreadMessages* messagesOfThread() {
  if (threadMessages != nullptr) return threadMessages;
  const ThreadKey* key = messagesKey();
  void* block = key != nullptr ? allocateBlock(sizeof(ThreadMessages)) : nullptr;
  if (block == nullptr) return nullptr;
  auto* made = new (block) ThreadMessages;
  if (!setThreadValue(*key, made)) {
    freeThreadMessages(made);
    return nullptr;
  }
  threadMessages = made;
  return made;
}

#endif  // !SYLLABIX_ONE_THREAD

// The handle whose message the thread could not keep for want of memory
// (0: none); errmsg gives it lostMessageText until that handle fails again
// or another one loses its message.
thread_local std::uint64_t lostMessageSerial;
constexpr const char* lostMessageText = "out of memory for the message of the failed call";

void formatInto(char* text, const char* format, std::va_list arguments) {
  std::vsnprintf(text, messageCapacity, format, arguments);
}

#if defined(SYLLABIX_ONE_THREAD)
char* messageTextFor(const syllabix_set* set) { return const_cast<syllabix_set*>(set)->callMessage; }

const char* keptMessage(const syllabix_set* set) { return set->callMessage[0] != '\0' ? set->callMessage : nullptr; }

void forgetThreadMessage(const syllabix_set*) {}
#else
// The place for the message of a call that failed on set in this thread,
// or none when memory was refused.
KeptMessage* messagePlaceFor(const syllabix_set* set) {
  ThreadMessages* const messages = messagesOfThread();
  if (messages == nullptr) return nullptr;
  const auto found = messages->bySerial.find(set->serial);
  if (found != messages->bySerial.end()) return &found->second;
  if (messages->bySerial.size() >= messages->sweepAt) {
    std::erase_if(messages->bySerial, [](const auto& kept) { return kept.second.life->closed.load(); });
    messages->sweepAt = std::max(ThreadMessages::fewestToSweep, 2 * messages->bySerial.size());
  }
  try {
    return &messages->bySerial.try_emplace(set->serial, set->life).first->second;
  } catch (...) {
    return nullptr;
  }
}

char* messageTextFor(const syllabix_set* set) {
  KeptMessage* message = messagePlaceFor(set);
  return message != nullptr ? message->text : nullptr;
}

// This thread's message for set, or none.
const char* keptMessage(const syllabix_set* set) {
  if (threadMessages == nullptr) return nullptr;
  const auto found = threadMessages->bySerial.find(set->serial);
  return found != threadMessages->bySerial.end() ? found->second.text : nullptr;
}

void forgetThreadMessage(const syllabix_set* set) {
  if (threadMessages != nullptr) threadMessages->bySerial.erase(set->serial);
}
#endif

// Keeps the message of a failed call for this thread; gives the status.
syllabix_status fail(const syllabix_set* set, syllabix_status status, const char* format, ...) {
  if (set == nullptr) return status;
  char* message = messageTextFor(set);
  if (message == nullptr) {
    lostMessageSerial = set->serial;
    return status;
  }
  if (lostMessageSerial == set->serial) lostMessageSerial = 0;
  std::va_list arguments;
  va_start(arguments, format);
  formatInto(message, format, arguments);
  va_end(arguments);
  return status;
}

// At the close of set: this thread's message for it goes now, the other
// threads' ones at their next sweep.
void forgetMessages(const syllabix_set* set) {
  forgetThreadMessage(set);
  if (lostMessageSerial == set->serial) lostMessageSerial = 0;
  set->life->closed = true;
  letGo(set->life);
}

// The message of a failed open, kept in the handle, which no one shares yet.
syllabix_status failOpen(syllabix_set* set, syllabix_status status, const char* format, ...) {
  set->openStatus = status;
  std::va_list arguments;
  va_start(arguments, format);
  formatInto(set->openMessage, format, arguments);
  va_end(arguments);
  return status;
}

syllabix_set* newHandle() {
  auto* set = static_cast<syllabix_set*>(std::malloc(sizeof(syllabix_set)));
  if (set == nullptr) return nullptr;
  set->life = new (std::nothrow) HandleLife{{1}, {false}};
  if (set->life == nullptr) {
    std::free(set);
    return nullptr;
  }
  set->mark = library::openSetMark;
  set->nextClosed = nullptr;
  set->trie = nullptr;
  set->automaton = nullptr;
  set->automatonRefused = 0;
  set->serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
  set->openStatus = SYLLABIX_OK;
  set->openSystemError = 0;
  set->openMessage[0] = '\0';
#if defined(SYLLABIX_ONE_THREAD)
  set->callMessage[0] = '\0';
#endif
  return set;
}

// The system's reason for a file that could not be read.
const char* reasonOf(int systemError) {
  return systemError != 0 ? std::strerror(systemError) : "not a regular file (a folder, a device or a pipe)";
}

// False for a set under which no gap could ever break.
bool holdsAPriority(const PatternTrie& trie) {
  // Records are numbered from 1, so the last one is recordCount itself and the bound is inclusive.
  for (std::uint32_t number = 1; number <= trie.recordCount; ++number) {
    if (recordAt(trie, number).count > 0) return true;
  }
  return false;
}

// Takes a build into the handle: its trie, or the failure and its message.
syllabix_status takeBuild(syllabix_set* set, const TrieBuild& build, const char* source) {
  switch (build.outcome) {
    case TrieOutcome::built:
      break;
    case TrieOutcome::fileUnreadable:
      set->openSystemError = build.systemError;
      return failOpen(set, SYLLABIX_CANNOT_READ, "can't read the pattern file %s: %s", source,
                      reasonOf(build.systemError));
    case TrieOutcome::outOfMemory:
      return failOpen(set, SYLLABIX_NO_MEMORY, "out of memory while building the patterns of %s", source);
  }
  if (!holdsAPriority(*build.trie)) {
    freeTrie(build.trie);
    return failOpen(set, SYLLABIX_EMPTY_SET, "no pattern with a priority in %s", source);
  }
  set->trie = build.trie;
  return SYLLABIX_OK;
}

// Patterns through the importer: the bytes of a TeX file, a libhyphen
// dictionary or a list, into a trie over the letters they use.
syllabix_status takeImported(syllabix_set* set, std::string_view bytes, const char* source) {
  const library::ImportedPatternSet imported = library::importPatternSet(bytes, Alphabet::ownLetters);
  if (!imported.error.empty()) {
    return failOpen(set, SYLLABIX_BAD_PATTERNS, "%s: %s", source, imported.error.c_str());
  }
  std::vector<const char*> table;
  table.reserve(imported.patterns.size() + 1);
  for (const std::string& pattern : imported.patterns) table.push_back(pattern.c_str());
  table.push_back(nullptr);
  return takeBuild(set, buildTableTrie(table.data(), Alphabet::ownLetters, silentSink), source);
}

// The whole of a regular file, for the importer.
syllabix_status readWholeFile(syllabix_set* set, const char* path, std::string& bytes) {
  const OpenedFile opened = openRegularFile(path);
  if (opened.file == nullptr) {
    set->openSystemError = opened.systemError;
    return failOpen(set, SYLLABIX_CANNOT_READ, "can't read the pattern file %s: %s", path,
                    reasonOf(opened.systemError));
  }
  char block[16 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, opened.file)) > 0) bytes.append(block, got);
  // fread gives 0 both at the end of the file and on an error, so ferror has to tell them apart,
  // and it must be asked before the file is closed.
  const bool failed = std::ferror(opened.file) != 0;
  // Saved before fclose, which may set errno itself.
  const int reason = errno;
  std::fclose(opened.file);
  if (failed) {
    // A reason of 0 would make reasonOf say that the path is not a regular file, so an error
    // without an errno is given as EIO.
    set->openSystemError = reason != 0 ? reason : EIO;
    return failOpen(set, SYLLABIX_CANNOT_READ, "can't read the pattern file %s: %s", path,
                    reasonOf(reason != 0 ? reason : EIO));
  }
  return SYLLABIX_OK;
}

// The common start of the three opens: a handle for *set, or the status.
syllabix_status startOpen(syllabix_set** set) {
  if (set == nullptr) return SYLLABIX_BAD_ARGUMENT;
  *set = newHandle();
  return *set != nullptr ? SYLLABIX_OK : SYLLABIX_NO_MEMORY;
}

bool knownFormat(syllabix_format format) {
  return format == SYLLABIX_PATTERN_FILE || format == SYLLABIX_IMPORTED || format == SYLLABIX_SET_IMAGE;
}

// A set image into the handle: its trie, or why it was refused.
syllabix_status takeImage(syllabix_set* set, const ImageBuild& built, const char* source) {
  if (built.problem == ImageProblem::otherVersion) {
    return failOpen(set, SYLLABIX_BAD_PATTERNS, "%s: %s (version %lu; this library reads version %lu)", source,
                    imageProblemText(built.problem), static_cast<unsigned long>(built.imageVersion),
                    static_cast<unsigned long>(setImageVersion));
  }
  if (built.problem != ImageProblem::none) {
    return failOpen(set, SYLLABIX_BAD_PATTERNS, "%s: %s", source, imageProblemText(built.problem));
  }
  return takeBuild(set, built.build, source);
}

// A set image, or a packed one (told by its magic) unpacked first.
syllabix_status openImage(syllabix_set* set, const unsigned char* bytes, std::size_t length, const char* source) {
  if (!isPackedImage(bytes, length)) return takeImage(set, buildImageTrie(bytes, length, silentSink), source);
  const PackedImageHeader header = readPackedHeader(bytes, length);
  if (header.problem == PackProblem::otherVersion) {
    return failOpen(set, SYLLABIX_BAD_PATTERNS, "%s: %s (version %lu; this library reads version %lu)", source,
                    packProblemText(header.problem), static_cast<unsigned long>(header.version),
                    static_cast<unsigned long>(packedImageVersion));
  }
  std::vector<unsigned char> image(header.imageLength);
  const PackProblem problem =
      header.problem != PackProblem::none ? header.problem : unpackSetImage(bytes, length, image.data(), image.size());
  if (problem == PackProblem::outOfMemory) return failOpen(set, SYLLABIX_NO_MEMORY, "%s", packProblemText(problem));
  if (problem != PackProblem::none) return failOpen(set, SYLLABIX_BAD_PATTERNS, "%s: %s", source, packProblemText(problem));
  return takeImage(set, buildImageTrie(image.data(), image.size(), silentSink), source);
}

// The checks shared by the calls on an open set; SYLLABIX_OK to go on.
syllabix_status checkCall(const syllabix_set* set, const char* text, std::size_t length, syllabix_encoding encoding) {
  if (set == nullptr) return SYLLABIX_BAD_ARGUMENT;
  library::checkHandle(set, "used after syllabix_close");
  if (set->trie == nullptr) return fail(set, SYLLABIX_SET_NOT_OPEN, "the set did not open: %s", set->openMessage);
  if (text == nullptr && length > 0) return fail(set, SYLLABIX_BAD_ARGUMENT, "the text is NULL");
  if (encoding != SYLLABIX_UTF8 && encoding != SYLLABIX_LATIN1) {
    return fail(set, SYLLABIX_BAD_ARGUMENT, "unknown encoding %d", static_cast<int>(encoding));
  }
  return SYLLABIX_OK;
}

// Anything but UTF-8 becomes Latin-1 here, so checkCall must have refused unknown values first.
library::TextEncoding encodingOf(syllabix_encoding encoding) {
  return encoding == SYLLABIX_UTF8 ? library::TextEncoding::utf8 : library::TextEncoding::latin1;
}

// The text's breaks into flags (length + 1 bytes), with the failure's
// message kept.
syllabix_status breaksInto(const syllabix_set* set, const char* text, std::size_t length,
                           syllabix_encoding encoding, int leftMin, int rightMin, unsigned char* flags) {
  const PatternAutomaton* automaton = library::setAutomaton(*set, true);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (library::findWordBreaks(*set->trie, automaton, bytes, length, encodingOf(encoding), Minimums{leftMin, rightMin},
                              flags)) {
    return SYLLABIX_OK;
  }
  const library::TextBreaks found = library::findTextBreaks(*set->trie, automaton, bytes, length, encodingOf(encoding),
                                                            Minimums{leftMin, rightMin}, flags);
  switch (found.outcome) {
    case library::BreaksOutcome::found:
      break;
    case library::BreaksOutcome::invalidUtf8:
      return fail(set, SYLLABIX_BAD_TEXT, "invalid UTF-8 at byte offset %zu of the text (0x%02X)", found.badOffset,
                  static_cast<unsigned>(static_cast<unsigned char>(text[found.badOffset])));
    case library::BreaksOutcome::outOfMemory:
      return fail(set, SYLLABIX_NO_MEMORY, "out of memory for a word of the text");
  }
  return SYLLABIX_OK;
}

// Flags for a text: on the stack for a short one.
class FlagBuffer {
 public:
  // A text of up to 1023 bytes, with its one extra flag, fits the array in the object; a longer
  // one goes to malloc. That can be refused, so bytes() has to be tested for null before use.
  explicit FlagBuffer(std::size_t size)
      : bytes_(size <= sizeof short_ ? short_ : static_cast<unsigned char*>(std::malloc(size))) {}
  // bytes_ may point into the object itself, so a copy would point at the other object's array, or
  // free the same block twice.
  FlagBuffer(const FlagBuffer&) = delete;
  FlagBuffer& operator=(const FlagBuffer&) = delete;
  ~FlagBuffer() {
    if (bytes_ != short_) std::free(bytes_);
  }
  unsigned char* bytes() const { return bytes_; }

 private:
  unsigned char short_[1024];
  unsigned char* bytes_;
};

// SYLLABIX_OK for bytes that are strict UTF-8; else the failure, which
// names them as what ("the hyphen", "the page").
syllabix_status checkUtf8(const syllabix_set* set, const char* text, std::size_t length, const char* what) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::size_t bad = library::firstInvalidUtf8(bytes, length);
  // firstInvalidUtf8 gives the length itself when nothing is wrong, so a result below it is an
  // index that can be read for the message. An empty text passes without being looked at.
  if (bad == length) return SYLLABIX_OK;
  return fail(set, SYLLABIX_BAD_TEXT, "invalid UTF-8 at byte offset %zu of %s (0x%02X)", bad, what,
              static_cast<unsigned>(bytes[bad]));
}

// The hyphen of a call: there when it has bytes, and UTF-8 in UTF-8.
syllabix_status checkHyphen(const syllabix_set* set, const char* hyphen, std::size_t hyphenLength,
                            syllabix_encoding encoding) {
  if (hyphen == nullptr && hyphenLength > 0) return fail(set, SYLLABIX_BAD_ARGUMENT, "the hyphen is NULL");
  return encoding == SYLLABIX_UTF8 ? checkUtf8(set, hyphen, hyphenLength, "the hyphen") : SYLLABIX_OK;
}

// The hyphenated text: its length, and its bytes into out when it fits.
struct Hyphenated {
  syllabix_status status;
  // Bytes without the ending zero; set also when the text was not written because room gave no
  // memory.
  std::size_t length;
};

Hyphenated hyphenateInto(const syllabix_set* set, const char* text, std::size_t length, syllabix_encoding encoding,
                         const char* hyphen, std::size_t hyphenLength, int leftMin, int rightMin,
                         char* (*room)(std::size_t size, void* context), void* context) {
  syllabix_status status = checkCall(set, text, length, encoding);
  if (status != SYLLABIX_OK) return {status, 0};
  status = checkHyphen(set, hyphen, hyphenLength, encoding);
  if (status != SYLLABIX_OK) return {status, 0};
  if (length == SIZE_MAX) return {fail(set, SYLLABIX_NO_MEMORY, "the text is too long"), 0};
  FlagBuffer flags(length + 1);
  if (flags.bytes() == nullptr) return {fail(set, SYLLABIX_NO_MEMORY, "out of memory for the text's breaks"), 0};
  status = breaksInto(set, text, length, encoding, leftMin, rightMin, flags.bytes());
  if (status != SYLLABIX_OK) return {status, 0};
  std::size_t breakCount = 0;
  for (std::size_t i = 0; i < length; ++i) breakCount += flags.bytes()[i];
  if (hyphenLength != 0 && breakCount > (SIZE_MAX - 1 - length) / hyphenLength) {
    return {fail(set, SYLLABIX_NO_MEMORY, "the hyphenated text would be too long"), 0};
  }
  const std::size_t size = length + breakCount * hyphenLength;
  char* out = room(size, context);
  if (out == nullptr) return {SYLLABIX_OK, size};
  // A text or hyphen of no bytes may be NULL, which memcpy never takes.
  if (length == 0) text = "";
  if (hyphenLength == 0) hyphen = "";
  const unsigned char* flag = flags.bytes();
  if (length <= shortWordLetters) {
    // A word's pieces are a few bytes each: a byte at a time costs less
    // than a call of memcpy for each (bench/python_benchmark.py).
    for (std::size_t i = 0; i < length; ++i) {
      if (flag[i] != 0) {
        for (std::size_t k = 0; k < hyphenLength; ++k) *out++ = hyphen[k];
      }
      *out++ = text[i];
    }
    *out = '\0';
    return {SYLLABIX_OK, size};
  }
  std::size_t copied = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (flag[i] == 0) continue;
    std::memcpy(out, text + copied, i - copied);
    out += i - copied;
    std::memcpy(out, hyphen, hyphenLength);
    out += hyphenLength;
    copied = i;
  }
  std::memcpy(out, text + copied, length - copied);
  out[length - copied] = '\0';
  return {SYLLABIX_OK, size};
}

// A filter's output in a block of the C library's heap, for syllabix_free.
class BlockSink final : public library::ByteSink {
 public:
  BlockSink() = default;
  BlockSink(const BlockSink&) = delete;
  BlockSink& operator=(const BlockSink&) = delete;
  ~BlockSink() override { std::free(block_); }
  bool write(const char* bytes, std::size_t count) override {
    if (count > capacity_ - length_) {
      if (count > SIZE_MAX / 2 - length_) return false;
      const std::size_t capacity = std::max<std::size_t>(2 * (length_ + count), 256);
      char* grown = static_cast<char*>(std::realloc(block_, capacity));
      if (grown == nullptr) return false;
      block_ = grown;
      capacity_ = capacity;
    }
    std::memcpy(block_ + length_, bytes, count);
    length_ += count;
    return true;
  }
  bool flush() override { return true; }
  // The block with its zero, now the caller's; null when that was refused.
  char* take(std::size_t& length) {
    if (!write("", 1)) return nullptr;
    length = length_ - 1;
    char* block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  char* block_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

// A page through the library's HTML filter into a block of memory.
syllabix_status hyphenatePage(const syllabix_set* set, const char* page, std::size_t length,
                              syllabix_encoding encoding, const std::string& hyphen, int leftMin, int rightMin,
                              char** out, std::size_t* outLength) {
  // The filter's buffers as the tool's on standard input, or as small as
  // the page: no run of it is longer, so the breaks are the same.
  const std::size_t bound = std::min(library::longestFilteredWord, length + 1);
  library::Hyphenator hyphenator(bound, Minimums{leftMin, rightMin});
  if (!hyphenator.ready()) return fail(set, SYLLABIX_NO_MEMORY, "out of memory for the hyphenated page");
  hyphenator.useSharedTrie(*set->trie, library::automataOf(*set));
  hyphenator.expectText(length);
  BlockSink sink;
  library::HtmlFilter filter(hyphenator, encodingOf(encoding), hyphen, library::PageSettings(), sink,
                             library::FilterLimits{bound});
  filter.give(page, length);
  const library::FilterOutcome& outcome = filter.finish();
  switch (outcome.kind) {
    case library::FilterEnd::done:
      break;
    case library::FilterEnd::invalidUtf8:
      return fail(set, SYLLABIX_BAD_TEXT, "invalid UTF-8 at byte offset %llu of the page (0x%02X)",
                  static_cast<unsigned long long>(outcome.offset), static_cast<unsigned>(outcome.byte));
    default:
      return fail(set, SYLLABIX_NO_MEMORY, "out of memory for the hyphenated page");
  }
  if (hyphenator.storageRefused()) return fail(set, SYLLABIX_NO_MEMORY, "out of memory for a word of the page");
  char* block = sink.take(*outLength);
  if (block == nullptr) return fail(set, SYLLABIX_NO_MEMORY, "out of memory for the hyphenated page");
  *out = block;
  return SYLLABIX_OK;
}

}  // namespace

namespace {

#if defined(__cpp_lib_atomic_ref)
template <class T>
using AtomicRef = std::atomic_ref<T>;
#else
// emscripten 3.1.6's libc++ has no atomic_ref; its build of the library
// runs in one thread, where plain accesses are the same.
template <class T>
struct AtomicRef {
  explicit AtomicRef(T& held) : value(held) {}
  T load(std::memory_order) const { return value; }
  void store(T given, std::memory_order) { value = given; }
  bool compare_exchange_strong(T& expected, T desired, std::memory_order) {
    if (value != expected) {
      expected = value;
      return false;
    }
    value = desired;
    return true;
  }
  T& value;
};
#endif

}  // namespace

const PatternAutomaton* library::setAutomaton(const syllabix_set& set, bool build) {
  AtomicRef<PatternAutomaton*> kept(const_cast<PatternAutomaton*&>(set.automaton));
  AtomicRef<int> refused(const_cast<int&>(set.automatonRefused));
  PatternAutomaton* automaton = kept.load(std::memory_order_acquire);
  if (automaton != nullptr || !build || refused.load(std::memory_order_relaxed) != 0 || set.trie == nullptr) {
    return automaton;
  }
#if defined(__EMSCRIPTEN__) && !defined(__SSE2__)
  // Without SSE2 no automaton walks text (automatonWalksText), so the web's
  // plain module builds none and holds no builder.
  return nullptr;
#endif
  const AutomatonBuild made = buildAutomaton(*set.trie, alphabetSize);
  if (made.automaton == nullptr || !automatonWalksText(*made.automaton)) {
    freeAutomaton(made.automaton);
    refused.store(1, std::memory_order_relaxed);
    return nullptr;
  }
  PatternAutomaton* none = nullptr;
  if (kept.compare_exchange_strong(none, made.automaton, std::memory_order_acq_rel)) return made.automaton;
  freeAutomaton(made.automaton);  // another thread's build came first
  return none;
}

extern "C" {

const char* syllabix_version(void) { return SYLLABIX_VERSION; }

int syllabix_version_number(void) { return SYLLABIX_VERSION_NUMBER; }

const char* syllabix_status_text(syllabix_status status) {
  switch (status) {
    case SYLLABIX_OK: return "no error";
    case SYLLABIX_NO_MEMORY: return "out of memory";
    case SYLLABIX_UNKNOWN_SET: return "no pattern set of that name";
    case SYLLABIX_CANNOT_READ: return "can't read the pattern file";
    case SYLLABIX_BAD_PATTERNS: return "the patterns can't be read";
    case SYLLABIX_EMPTY_SET: return "the set holds no pattern";
    case SYLLABIX_BAD_TEXT: return "the text is not valid UTF-8";
    case SYLLABIX_BAD_ARGUMENT: return "an argument is not valid";
    case SYLLABIX_BUFFER_TOO_SMALL: return "the buffer is too small";
    case SYLLABIX_SET_NOT_OPEN: return "the set did not open";
    case SYLLABIX_UNKNOWN_CHARSET: return "the page declares a charset the library does not read";
    case SYLLABIX_HYPHEN_NOT_IN_CHARSET: return "the hyphen can't be written in the page's charset";
  }
  return "unknown status";
}

syllabix_status syllabix_open_named(const char* name, syllabix_set** set) {
  const syllabix_status started = startOpen(set);
  if (started != SYLLABIX_OK) return started;
  try {
    if (name == nullptr) return failOpen(*set, SYLLABIX_BAD_ARGUMENT, "the set's name is NULL");
    const library::NamedSet* named = library::findNamedSet(name);
    if (named == nullptr) {
      return failOpen(*set, SYLLABIX_UNKNOWN_SET, "no pattern set is named \"%.200s\"; there are %s", name,
                      library::namedSetNames().c_str());
    }
    return takeImage(*set, library::buildNamedSetTrie(*named, silentSink), named->name);
  } catch (const std::bad_alloc&) {
    return failOpen(*set, SYLLABIX_NO_MEMORY, "out of memory while opening a named set");
  } catch (...) {
    return failOpen(*set, SYLLABIX_NO_MEMORY, "the named set could not be opened");
  }
}

syllabix_status syllabix_open_file(const char* path, syllabix_format format, syllabix_set** set) {
  const syllabix_status started = startOpen(set);
  if (started != SYLLABIX_OK) return started;
  try {
    if (path == nullptr) return failOpen(*set, SYLLABIX_BAD_ARGUMENT, "the file's path is NULL");
    if (!knownFormat(format)) {
      return failOpen(*set, SYLLABIX_BAD_ARGUMENT, "unknown format %d", static_cast<int>(format));
    }
    if (format == SYLLABIX_PATTERN_FILE) return takeBuild(*set, buildFileTrie(path, silentSink), path);
    std::string bytes;
    const syllabix_status read = readWholeFile(*set, path, bytes);
    if (read != SYLLABIX_OK) return read;
    if (format == SYLLABIX_SET_IMAGE) {
      return openImage(*set, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
    }
    return takeImported(*set, bytes, path);
  } catch (const std::bad_alloc&) {
    return failOpen(*set, SYLLABIX_NO_MEMORY, "out of memory while reading %s", path);
  } catch (...) {
    return failOpen(*set, SYLLABIX_NO_MEMORY, "%s could not be read", path);
  }
}

syllabix_status syllabix_open_memory(const char* bytes, size_t length, syllabix_format format, syllabix_set** set) {
  const syllabix_status started = startOpen(set);
  if (started != SYLLABIX_OK) return started;
  constexpr const char* source = "the patterns in memory";
  try {
    if (bytes == nullptr && length > 0) return failOpen(*set, SYLLABIX_BAD_ARGUMENT, "the patterns are NULL");
    if (!knownFormat(format)) {
      return failOpen(*set, SYLLABIX_BAD_ARGUMENT, "unknown format %d", static_cast<int>(format));
    }
#if defined(__EMSCRIPTEN__)
    // The web's module reads set images alone: the importer and the pattern
    // file's reader stay out of it (web/CMakeLists.txt).
    if (format != SYLLABIX_SET_IMAGE) {
      return failOpen(*set, SYLLABIX_BAD_ARGUMENT, "this build reads set images only (SYLLABIX_SET_IMAGE)");
    }
#endif
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    if (format == SYLLABIX_PATTERN_FILE) {
      return takeBuild(*set, buildMemoryTrie(data, length, Alphabet::design, silentSink), source);
    }
    if (format == SYLLABIX_SET_IMAGE) return openImage(*set, data, length, source);
    const std::size_t bad = library::firstInvalidUtf8(data, length);
    if (bad != length) {
      return failOpen(*set, SYLLABIX_BAD_PATTERNS, "invalid UTF-8 at byte offset %zu of %s (0x%02X)", bad, source,
                      static_cast<unsigned>(data[bad]));
    }
    return takeImported(*set, std::string_view(bytes, length), source);
  } catch (const std::bad_alloc&) {
    return failOpen(*set, SYLLABIX_NO_MEMORY, "out of memory while reading %s", source);
  } catch (...) {
    return failOpen(*set, SYLLABIX_NO_MEMORY, "%s could not be read", source);
  }
}

void syllabix_close(syllabix_set* set) {
  if (set == nullptr) return;
  library::checkHandle(set, "closed twice");
  freeAutomaton(set->automaton);
  if (set->trie != nullptr) freeTrie(set->trie);
  forgetMessages(set);
  if (library::checkHandles) {
    // Kept, marked, for the check of a later call; chained, so that a leak
    // checker does not take it for a leak.
    set->mark = library::closedSetMark;
    set->trie = nullptr;
    set->automaton = nullptr;
    set->nextClosed = closedSets.exchange(set);
    return;
  }
  std::free(set);
}

const char* syllabix_errmsg(const syllabix_set* set) {
  if (set == nullptr) return "no set (NULL)";
  library::checkHandle(set, "used after syllabix_close");
  if (const char* kept = keptMessage(set)) return kept;
  return set->serial == lostMessageSerial ? lostMessageText : set->openMessage;
}

int syllabix_system_error(const syllabix_set* set) {
  library::checkHandle(set, "used after syllabix_close");
  return set != nullptr ? set->openSystemError : 0;
}

syllabix_status syllabix_breaks(const syllabix_set* set, const char* text, size_t length,
                                syllabix_encoding encoding, int left_min, int right_min, unsigned char* flags,
                                size_t capacity) {
  // A word alone, the call of a word list, when it passes every check
  // below: straight to its walk, with none of the failures' work on the way
  // (bench/library_benchmark.cpp, per word).
  if (set != nullptr && text != nullptr && flags != nullptr && length < capacity &&
      (encoding == SYLLABIX_LATIN1 || encoding == SYLLABIX_UTF8)) {
    library::checkHandle(set, "used after syllabix_close");
    if (set->trie != nullptr &&
        library::findWordBreaks(*set->trie, library::setAutomaton(*set, true),
                                reinterpret_cast<const unsigned char*>(text), length, encodingOf(encoding),
                                Minimums{left_min, right_min}, flags)) {
      return SYLLABIX_OK;
    }
  }
  const syllabix_status status = checkCall(set, text, length, encoding);
  if (status != SYLLABIX_OK) return status;
  if (flags == nullptr) return fail(set, SYLLABIX_BAD_ARGUMENT, "the flags are NULL");
  if (length == SIZE_MAX) {
    // length + 1 flags are more than a size_t counts.
    return fail(set, SYLLABIX_BUFFER_TOO_SMALL, "room for %zu flags, the text needs %zu and one more", capacity,
                length);
  }
  if (capacity < length + 1) {
    return fail(set, SYLLABIX_BUFFER_TOO_SMALL, "room for %zu flags, the text needs %zu", capacity, length + 1);
  }
  return breaksInto(set, text, length, encoding, left_min, right_min, flags);
}

syllabix_status syllabix_hyphenate(const syllabix_set* set, const char* text, size_t length,
                                   syllabix_encoding encoding, const char* hyphen, size_t hyphen_length,
                                   int left_min, int right_min, char* out, size_t capacity, size_t* out_length) {
  // A null out is allowed with capacity 0, which is the way to ask for the size: the call then
  // gives SYLLABIX_BUFFER_TOO_SMALL and the needed length in *out_length.
  if (out_length == nullptr || (out == nullptr && capacity > 0)) {
    return set != nullptr ? fail(set, SYLLABIX_BAD_ARGUMENT, "out_length is NULL, or out with a capacity")
                          : SYLLABIX_BAD_ARGUMENT;
  }
  *out_length = 0;
  // After any later failure out then holds an empty string and not what was there before.
  if (capacity > 0) out[0] = '\0';
  // A lambda without captures converts to the plain function pointer hyphenateInto takes, so the
  // buffer and its capacity travel through context.
  struct Room {
    char* out;
    std::size_t capacity;
  } room{out, capacity};
  const Hyphenated made = hyphenateInto(
      set, text, length, encoding, hyphen, hyphen_length, left_min, right_min,
      [](std::size_t size, void* context) -> char* {
        auto* room = static_cast<Room*>(context);
        // Strictly less, to leave a byte for the ending zero: a result of 5 bytes needs a capacity
        // of 6.
        return size < room->capacity ? room->out : nullptr;
      },
      &room);
  if (made.status != SYLLABIX_OK) return made.status;
  *out_length = made.length;
  // The same test as in the lambda turned round, so it is true exactly when nothing was written.
  if (made.length >= capacity) {
    return fail(set, SYLLABIX_BUFFER_TOO_SMALL, "room for %zu bytes, the result needs %zu and its zero", capacity,
                made.length);
  }
  return SYLLABIX_OK;
}

syllabix_status syllabix_hyphenate_alloc(const syllabix_set* set, const char* text, size_t length,
                                         syllabix_encoding encoding, const char* hyphen, size_t hyphen_length,
                                         int left_min, int right_min, char** out, size_t* out_length) {
  if (out == nullptr || out_length == nullptr) {
    return set != nullptr ? fail(set, SYLLABIX_BAD_ARGUMENT, "out or out_length is NULL") : SYLLABIX_BAD_ARGUMENT;
  }
  *out = nullptr;
  *out_length = 0;
  char* block = nullptr;
  const Hyphenated made = hyphenateInto(
      set, text, length, encoding, hyphen, hyphen_length, left_min, right_min,
      [](std::size_t size, void* context) -> char* {
        // hyphenateInto keeps size below SIZE_MAX, so size + 1 can't wrap. The result is stored
        // through context even when it is null, which is how the refusal is noticed below.
        auto** block = static_cast<char**>(context);
        *block = static_cast<char*>(std::malloc(size + 1));
        return *block;
      },
      &block);
  if (made.status != SYLLABIX_OK) return made.status;
  if (block == nullptr) return fail(set, SYLLABIX_NO_MEMORY, "out of memory for a result of %zu bytes", made.length);
  *out = block;
  *out_length = made.length;
  return SYLLABIX_OK;
}

syllabix_status syllabix_hyphenate_html(const syllabix_set* set, const char* page, size_t length,
                                        syllabix_encoding encoding, const char* hyphen, size_t hyphen_length,
                                        int left_min, int right_min, char** out, size_t* out_length) {
  if (out == nullptr || out_length == nullptr) {
    return set != nullptr ? fail(set, SYLLABIX_BAD_ARGUMENT, "out or out_length is NULL") : SYLLABIX_BAD_ARGUMENT;
  }
  *out = nullptr;
  *out_length = 0;
  syllabix_status status = checkCall(set, page, length, encoding);
  if (status != SYLLABIX_OK) return status;
  status = checkHyphen(set, hyphen, hyphen_length, encoding);
  if (status != SYLLABIX_OK) return status;
  try {
    // checkCall and checkHyphen let a null pointer through only with length 0, so an empty string
    // can take its place; building a std::string from null would be undefined.
    return hyphenatePage(set, page != nullptr ? page : "", length, encoding,
                         hyphen != nullptr ? std::string(hyphen, hyphen_length) : std::string(),
                         left_min, right_min, out, out_length);
  } catch (...) {
    // Reached when copying the hyphen throws, which happens before hyphenatePage and its own
    // handler are entered.
    return fail(set, SYLLABIX_NO_MEMORY, "out of memory for the hyphenated page");
  }
}

// For the blocks of syllabix_hyphenate_alloc and syllabix_hyphenate_html, which come from malloc
// and open_memstream. Freeing them here keeps allocation and release in the same C runtime.
void syllabix_free(void* block) { std::free(block); }

void syllabix_options_init(syllabix_options* options) {
  if (options == nullptr) return;
  *options = syllabix_options{};
  options->size = sizeof(syllabix_options);
  options->encoding = SYLLABIX_UTF8;
  options->left_min = 2;
  options->right_min = 2;
  options->undeclared_german = 1;
}

}  // extern "C"
