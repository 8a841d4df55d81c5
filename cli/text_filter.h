// The tool's default action: hyphenate each TEXT, or standard input.
//
// Input is taken in pieces: a read of blockBytes, cut after its last line
// feed, or after its last separator when it holds no line feed. The word
// that runs on past the cut waits for the next read, so the pieces together
// give the output of one run over the whole text. In UTF-8 mode a piece is
// checked whole before any of it is written: invalid UTF-8 ends the run
// with its byte offset and nothing of that piece is written.
//
// Memory is bounded by the read size and the run's longestWord, whatever
// the input: a word of more letters than that can't be held, so it goes
// out as it stands, without breaks (HyphenationRun does the same).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/hyphenation_run.h"
#include "cli/text_encoding.h"

namespace syllabix::cli {

inline constexpr std::size_t longestFilteredWord = 64 * 1024;  // letters, for standard input

struct FilterLimits {
  std::size_t blockBytes = 64 * 1024;  // one read
};

// Where the text comes from: a stream, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills into with up to capacity bytes; fewer only at the end.
  virtual std::size_t read(char* into, std::size_t capacity) = 0;
  virtual bool failed() const { return false; }
};

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::FILE* stream) : stream_(stream) {}
  std::size_t read(char* into, std::size_t capacity) override;
  bool failed() const override;

 private:
  std::FILE* stream_;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const char* bytes, std::size_t length) : bytes_(bytes), left_(length) {}
  std::size_t read(char* into, std::size_t capacity) override;

 private:
  const char* bytes_;
  std::size_t left_;
};

// Hyphenates everything the source holds onto out. inputName names the
// source in messages ("standard input"). Gives the exit status.
int filterText(const HyphenationRun& run, TextEncoding encoding, ByteSource& source, const std::string& inputName,
               std::FILE* out, const FilterLimits& limits);

// Sets hyphenationSettings from the command line, builds the run's trie and
// filters each TEXT (each followed by a line feed) or standard input.
int hyphenateTexts(const CommandLine& commandLine);

}  // namespace syllabix::cli
