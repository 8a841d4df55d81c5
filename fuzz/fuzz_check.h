// What every fuzz target shares: a check that ends the run with a message
// (libFuzzer then keeps the input as a crash), a message log that keeps the
// engine quiet, the balance of the module heap over one input, and a hash
// that picks the heap request to refuse in a target's second run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>

#include "engine/module_heap.h"
#include "scripting/report_message.h"

namespace syllabix::fuzzing {

[[noreturn]] inline void fuzzFailure(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) fuzzFailure(what);
}

// Every reportMessage text while it lives, instead of standard error.
class MessageLog {
 public:
  MessageLog() : previous_(installMessageSink(&MessageLog::record, this)) {}
  ~MessageLog() { installMessageSink(previous_.sink, previous_.context); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  std::size_t count(const std::string& text) const {
    std::size_t n = 0;
    for (const std::string& message : messages_) n += message == text ? 1 : 0;
    return n;
  }
  std::size_t size() const { return messages_.size(); }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static void record(const char* text, void* context) {
    static_cast<MessageLog*>(context)->messages_.emplace_back(text);
  }
  std::vector<std::string> messages_;
  InstalledSink previous_;
};

// The module heap must hold the same blocks and bytes at the end of an input
// as at its start.
class HeapBalance {
 public:
  HeapBalance() : start_(moduleHeapStats()) {}
  void requireBalanced() const {
    ModuleHeapStats now = moduleHeapStats();
    if (now.liveBlocks != start_.liveBlocks || now.liveBytes != start_.liveBytes) {
      fuzzFailure("module heap blocks left over", std::to_string(now.liveBlocks - start_.liveBlocks) + " blocks");
    }
  }
  // Heap requests made since the start, refused ones included.
  std::uint64_t requests() const { return moduleHeapStats().requests - start_.requests; }

 private:
  ModuleHeapStats start_;
};

// The process must hold the same file descriptors at the end as at the
// start: no pattern file left open.
class DescriptorBalance {
 public:
  DescriptorBalance() : start_(count()) {}
  bool balanced() const { return count() == start_; }

 private:
  static std::size_t count() {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return 0;
    std::size_t n = 0;
    while (readdir(folder) != nullptr) ++n;
    closedir(folder);
    return n;
  }
  std::size_t start_;
};

// FNV-1a of the input: the same input always refuses the same request.
inline std::uint64_t inputHash(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

// Refuses one of the requests a first run made (from then on too, for some
// inputs), so that the second run meets storage running out somewhere.
inline void refuseOneRequest(std::uint64_t hash, std::uint64_t requestsOfFirstRun) {
  if (requestsOfFirstRun == 0) return;
  failHeapRequest(1 + hash % requestsOfFirstRun, ((hash >> 40) & 1) != 0);
}

// Bytes shown in a failure message, the unprintable ones as \xNN.
inline std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace syllabix::fuzzing
