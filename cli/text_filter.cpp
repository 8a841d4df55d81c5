#include "cli/text_filter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "cli/exit_status.h"
#include "cli/tool_files.h"
#include "cli/tool_messages.h"
#include "engine/alphabet.h"
#include "engine/module_heap.h"
#include "engine/module_state.h"
#include "engine/report_message.h"

namespace syllabix::cli {
namespace {

// A block of the module heap, released with its holder.
class HeapBlock {
 public:
  explicit HeapBlock(std::size_t size) : bytes_(static_cast<char*>(checkedAlloc(size))) {}
  ~HeapBlock() { releaseBlock(bytes_); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  char* bytes() const { return bytes_; }
  unsigned char* unsignedBytes() const { return reinterpret_cast<unsigned char*>(bytes_); }

 private:
  char* bytes_;
};

bool isLetter(std::uint32_t codePoint) { return codePoint < 0x100 && isWordChar(static_cast<unsigned char>(codePoint)); }

// How a stretch of raw input reads, character by character. In Latin-1
// every byte is a character; in UTF-8 a byte that starts no valid
// character counts as a one-byte separator here (the piece that holds it
// fails its check later), and a character cut short by the end of the
// stretch is left out of every answer.
class RawText {
 public:
  RawText(TextEncoding encoding, const unsigned char* bytes, std::size_t length)
      : encoding_(encoding), bytes_(bytes), length_(length) {}

  // The end of the last separator character, preferring a line feed; 0 if none.
  std::size_t cutPoint() const {
    const std::size_t lineFeed = std::string_view(reinterpret_cast<const char*>(bytes_), length_).rfind('\n');
    if (lineFeed != std::string_view::npos) return lineFeed + 1;
    std::size_t cut = 0;
    for (std::size_t p = 0; p < length_;) {
      std::size_t end = 0;
      bool letter = false;
      if (!next(p, end, letter)) break;
      if (!letter) cut = end;
      p = end;
    }
    return cut;
  }

  // The bytes of the whole letters at the start, and whether a character
  // other than a letter follows them (false: the stretch ends, perhaps
  // inside a character).
  std::size_t leadingLetters(bool& nonLetterFollows) const {
    std::size_t p = 0;
    nonLetterFollows = false;
    while (p < length_) {
      std::size_t end = 0;
      bool letter = false;
      if (!next(p, end, letter)) break;
      if (!letter) {
        nonLetterFollows = true;
        break;
      }
      p = end;
    }
    return p;
  }

  // The number of whole characters.
  std::size_t characters() const {
    std::size_t count = 0;
    for (std::size_t p = 0, end = 0; p < length_; p = end, ++count) {
      bool letter = false;
      if (!next(p, end, letter)) break;
    }
    return count;
  }

 private:
  // The character at p: its end and whether it is a letter. False when it
  // is cut short by the end of the stretch.
  bool next(std::size_t p, std::size_t& end, bool& letter) const {
    if (encoding_ == TextEncoding::latin1) {
      end = p + 1;
      letter = isWordChar(bytes_[p]) != 0;
      return true;
    }
    bool incomplete = false;
    Utf8Char c = decodeUtf8(bytes_ + p, length_ - p, &incomplete);
    if (incomplete) return false;
    end = p + (c.length == 0 ? 1 : c.length);
    letter = c.length != 0 && isLetter(c.codePoint);
    return true;
  }

  TextEncoding encoding_;
  const unsigned char* bytes_;
  std::size_t length_;
};

class TextFilter {
 public:
  TextFilter(const HyphenationRun& run, TextEncoding encoding, ByteSource& source, const std::string& inputName,
             std::FILE* out, const FilterLimits& limits)
      : run_(run),
        encoding_(encoding),
        source_(source),
        inputName_(inputName),
        out_(out),
        blockBytes_(std::max<std::size_t>(limits.blockBytes, 1)),
        longestWord_(run.longestWord()),
        // A waiting word (2 bytes per letter at most, and a character cut
        // short) and one read.
        pendingCapacity_(2 * longestWord_ + 3 + blockBytes_),
        pending_(pendingCapacity_),
        latin1Run_(encoding == TextEncoding::utf8 ? pendingCapacity_ : 0),
        engineOutput_(2 * pendingCapacity_ + 1) {}

  int run() {
    if (pending_.bytes() == nullptr || engineOutput_.bytes() == nullptr ||
        (encoding_ == TextEncoding::utf8 && latin1Run_.bytes() == nullptr)) {
      return exitFailure;
    }
    for (;;) {
      const std::size_t read = source_.read(pending_.bytes() + pendingLength_, blockBytes_);
      if (source_.failed()) {
        reportCantRead(inputName_, errno);
        return exitFailure;
      }
      const bool atEnd = read < blockBytes_;
      pendingLength_ += read;

      std::size_t start = 0;
      if (insideLongWord_) {
        bool nonLetterFollows = false;
        start = RawText(encoding_, pending_.unsignedBytes(), pendingLength_).leadingLetters(nonLetterFollows);
        if (!write(pending_.bytes(), start)) return exitFailure;
        if (nonLetterFollows || atEnd) insideLongWord_ = false;
      }
      const unsigned char* rest = pending_.unsignedBytes() + start;
      std::size_t cut = pendingLength_;
      if (!atEnd) cut = start + RawText(encoding_, rest, pendingLength_ - start).cutPoint();
      if (cut > start) {
        int status = hyphenatePiece(rest, cut - start, consumed_ + start);
        if (status != exitOk) return status;
      }
      dropPending(cut);
      if (atEnd) break;

      // What waits now is one word, begun in this read or before. When it
      // grows too long to hold, it goes out as it stands.
      RawText waiting(encoding_, pending_.unsignedBytes(), pendingLength_);
      if (!insideLongWord_ && waiting.characters() > longestWord_) {
        bool nonLetterFollows = false;
        std::size_t letters = waiting.leadingLetters(nonLetterFollows);
        if (!write(pending_.bytes(), letters)) return exitFailure;
        dropPending(letters);
        insideLongWord_ = true;
      }
    }
    if (std::fflush(out_) != 0 || std::ferror(out_)) return cannotWrite();
    return exitOk;
  }

 private:
  void dropPending(std::size_t count) {
    std::memmove(pending_.bytes(), pending_.bytes() + count, pendingLength_ - count);
    pendingLength_ -= count;
    consumed_ += count;
  }

  int cannotWrite() {
    reportCantWrite();
    return exitFailure;
  }

  bool write(const char* bytes, std::size_t count) {
    if (count == 0) return true;
    if (std::fwrite(bytes, 1, count, out_) == count) return true;
    cannotWrite();
    return false;
  }

  int hyphenatePiece(const unsigned char* piece, std::size_t length, std::uint64_t offset) {
    if (encoding_ == TextEncoding::latin1) {
      OutputText output{engineOutput_.bytes(), 0};
      run_.hyphenate(piece, length, output);
      return write(output.bytes, output.length) ? exitOk : exitFailure;
    }
    for (std::size_t p = 0; p < length;) {
      Utf8Char c = decodeUtf8(piece + p, length - p);
      if (c.length == 0) {
        char problem[160];
        std::snprintf(problem, sizeof problem, "Error: invalid UTF-8 at byte offset %llu of %s (0x%02X)",
                      static_cast<unsigned long long>(offset + p), inputName_.c_str(), piece[p]);
        reportMessage(problem);
        return exitUsage;
      }
      p += c.length;
    }
    // A character outside Latin-1 is a separator: the text on either side
    // of it is hyphenated on its own, and it goes out as it came in.
    std::size_t runLength = 0;
    for (std::size_t p = 0; p < length;) {
      Utf8Char c = decodeUtf8(piece + p, length - p);
      if (c.codePoint < 0x100) {
        latin1Run_.bytes()[runLength++] = static_cast<char>(c.codePoint);
      } else {
        if (!writeLatin1Run(runLength) || !write(reinterpret_cast<const char*>(piece + p), c.length)) {
          return exitFailure;
        }
        runLength = 0;
      }
      p += c.length;
    }
    return writeLatin1Run(runLength) ? exitOk : exitFailure;
  }

  bool writeLatin1Run(std::size_t length) {
    if (length == 0) return true;
    OutputText output{engineOutput_.bytes(), 0};
    run_.hyphenate(latin1Run_.unsignedBytes(), length, output);
    char encoded[4096];
    std::size_t filled = 0;
    for (std::size_t k = 0; k < output.length; ++k) {
      if (filled + 2 > sizeof encoded) {
        if (!write(encoded, filled)) return false;
        filled = 0;
      }
      filled = static_cast<std::size_t>(
          appendLatin1AsUtf8(encoded + filled, static_cast<unsigned char>(output.bytes[k])) - encoded);
    }
    return write(encoded, filled);
  }

  const HyphenationRun& run_;
  TextEncoding encoding_;
  ByteSource& source_;
  const std::string& inputName_;
  std::FILE* out_;
  std::size_t blockBytes_;
  std::size_t longestWord_;
  std::size_t pendingCapacity_;
  HeapBlock pending_;     // input not yet written: a waiting word and the latest read
  HeapBlock latin1Run_;   // UTF-8 only: the Latin-1 text between two characters outside Latin-1
  HeapBlock engineOutput_;
  std::size_t pendingLength_ = 0;
  std::uint64_t consumed_ = 0;  // input bytes before pending
  bool insideLongWord_ = false;
};

}  // namespace

std::size_t StreamSource::read(char* into, std::size_t capacity) { return std::fread(into, 1, capacity, stream_); }

bool StreamSource::failed() const { return std::ferror(stream_) != 0; }

std::size_t MemorySource::read(char* into, std::size_t capacity) {
  std::size_t count = std::min(capacity, left_);
  std::memcpy(into, bytes_, count);
  bytes_ += count;
  left_ -= count;
  return count;
}

int filterText(const HyphenationRun& run, TextEncoding encoding, ByteSource& source, const std::string& inputName,
               std::FILE* out, const FilterLimits& limits) {
  // The filter takes about 4 x (2 x longestWord + blockBytes) bytes.
  const std::size_t bound = std::numeric_limits<std::size_t>::max() / 8 - 3;
  const std::size_t longestWord = run.longestWord();
  if (longestWord > bound / 2 || limits.blockBytes > bound - 2 * longestWord) {
    reportMessage("Error: out of memory");
    return exitFailure;
  }
  TextFilter filter(run, encoding, source, inputName, out, limits);
  return filter.run();
}

int hyphenateTexts(const CommandLine& commandLine) {
  hyphenationSettings.hyphenChar = static_cast<char>(commandLine.hyphenChar);
  hyphenationSettings.leftMin = commandLine.leftMin;
  hyphenationSettings.rightMin = commandLine.rightMin;

  // Each TEXT is one piece, so a word of a TEXT is never too long to hold.
  FilterLimits limits;
  std::size_t longestText = 0;
  for (const std::string& text : commandLine.texts) longestText = std::max(longestText, text.size());
  HyphenationRun run(std::max(longestFilteredWord, longestText));
  if (run.start(commandLine.patternPath) != RunStart::ready) return exitFailure;

  if (commandLine.texts.empty() && commandLine.textFiles.empty()) {
    StreamSource source(stdin);
    return filterText(run, commandLine.encoding, source, standardInputName, stdout, limits);
  }
  // Each file of -f on its own, one after the other, as it stands.
  for (const std::string& path : commandLine.textFiles) {
    FileHolder file = openTextFile(path);
    if (file == nullptr) return exitFailure;
    StreamSource source(file.get());
    int status = filterText(run, commandLine.encoding, source, inputName(path), stdout, limits);
    if (status != exitOk) return status;
  }
  for (std::size_t i = 0; i < commandLine.texts.size(); ++i) {
    const std::string& text = commandLine.texts[i];
    MemorySource source(text.data(), text.size());
    FilterLimits whole{text.size() + 1};
    int status = filterText(run, commandLine.encoding, source, "text argument " + std::to_string(i + 1), stdout, whole);
    if (status != exitOk) return status;
    if (std::fputc('\n', stdout) == EOF) {
      reportCantWrite();
      return exitFailure;
    }
  }
  if (std::fflush(stdout) != 0) {
    reportCantWrite();
    return exitFailure;
  }
  return exitOk;
}

}  // namespace syllabix::cli
