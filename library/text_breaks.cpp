#include "library/text_breaks.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "cli/text_encoding.h"

namespace syllabix::library {
namespace {

constexpr std::uint32_t capitalSharpS = 0x1E9E;
constexpr unsigned char sharpS = 0xDF;

// The framed word being gathered: "." + its Latin-1 letters + ".", where
// each letter came from in the text, and the flags findBreaks gives it.
// On the stack for short words; a longer one grows into blocks of its own.
class WordBuffer {
 public:
  WordBuffer() = default;
  WordBuffer(const WordBuffer&) = delete;
  WordBuffer& operator=(const WordBuffer&) = delete;
  ~WordBuffer() {
    if (frame_ != shortFrame_) {
      std::free(frame_);
      std::free(starts_);
    }
  }

  // A word that starts at this offset of the text.
  void start(std::size_t offset) {
    letters_ = 0;
    first_ = offset;
  }
  std::size_t letters() const { return letters_; }

  // False when the word can grow no further. offset is where the letter
  // starts in the text; a word of one-byte letters alone needs no offsets.
  template <bool withOffsets>
  bool add(unsigned char letter, std::size_t offset) {
    if (letters_ + 2 >= capacity_ && !grow()) return false;
    frame_[1 + letters_] = letter;
    if constexpr (withOffsets) starts_[letters_] = offset;
    ++letters_;
    return true;
  }

  // Letters that stand one a byte, from offset on.
  template <bool withOffsets>
  bool addRun(const unsigned char* letters, std::size_t count, std::size_t offset) {
    while (letters_ + count + 2 >= capacity_) {
      if (!grow()) return false;
    }
    std::memcpy(frame_ + 1 + letters_, letters, count);
    if constexpr (withOffsets) {
      for (std::size_t k = 0; k < count; ++k) starts_[letters_ + k] = offset + k;
    }
    letters_ += count;
    return true;
  }

  // The word's breaks into flags, at the text offsets of its letters.
  template <bool withOffsets>
  bool writeBreaks(const PatternTrie& trie, Minimums minimums, unsigned char* flags, std::size_t& count) {
    frame_[0] = '.';
    frame_[1 + letters_] = '.';
    if (findBreaks(trie, frame_, letters_ + 2, minimums, breaks_) != BreakOutcome::found) return false;
    for (std::size_t k = 1; k < letters_; ++k) {
      if (breaks_[k] != 0) {
        flags[withOffsets ? starts_[k] : first_ + k] = 1;
        ++count;
      }
    }
    return true;
  }

 private:
  bool grow() {
    const std::size_t limit = std::numeric_limits<std::size_t>::max() / (2 * (sizeof(std::size_t) + 2));
    if (capacity_ > limit) return false;
    const std::size_t capacity = capacity_ * 2;
    auto* frame = static_cast<unsigned char*>(std::malloc(2 * capacity));
    auto* starts = static_cast<std::size_t*>(std::malloc(capacity * sizeof(std::size_t)));
    if (frame == nullptr || starts == nullptr) {
      std::free(frame);
      std::free(starts);
      return false;
    }
    std::memcpy(frame, frame_, 1 + letters_);
    std::memcpy(starts, starts_, letters_ * sizeof(std::size_t));
    if (frame_ != shortFrame_) {
      std::free(frame_);
      std::free(starts_);
    }
    frame_ = frame;
    breaks_ = frame + capacity;
    starts_ = starts;
    capacity_ = capacity;
    return true;
  }

  static constexpr std::size_t shortCapacity = shortWordLetters + 2;
  unsigned char shortFrame_[2 * shortCapacity];
  std::size_t shortStarts_[shortCapacity];
  unsigned char* frame_ = shortFrame_;
  unsigned char* breaks_ = shortFrame_ + shortCapacity;
  std::size_t* starts_ = shortStarts_;
  std::size_t capacity_ = shortCapacity;  // frame bytes, and breaks bytes behind them
  std::size_t letters_ = 0;
  std::size_t first_ = 0;
};

// One pass over a text in one encoding.
template <TextEncoding encoding>
TextBreaks breaksOf(const PatternTrie& trie, const unsigned char* text, std::size_t length, Minimums minimums,
                    unsigned char* flags) {
  constexpr bool withOffsets = encoding == TextEncoding::utf8;
  const unsigned char* isLetter = trie.letters.isLetter;
  WordBuffer word;
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < length) {
    // A run of one-byte letters at once: in Latin-1 every word is one.
    if (word.letters() == 0 && isLetter[text[at]] && (encoding == TextEncoding::latin1 || text[at] < 0x80)) {
      std::size_t end = at + 1;
      while (end < length && isLetter[text[end]] && (encoding == TextEncoding::latin1 || text[end] < 0x80)) ++end;
      word.start(at);
      if (!word.addRun<withOffsets>(text + at, end - at, at)) return {BreaksOutcome::outOfMemory, 0, 0};
      at = end;
      if (encoding == TextEncoding::latin1 || at == length || text[at] < 0x80) {
        if (!word.writeBreaks<withOffsets>(trie, minimums, flags, count)) return {BreaksOutcome::outOfMemory, 0, 0};
        word.start(at);
      }
      continue;
    }
    // The character at `at` as a Latin-1 letter, or none.
    std::size_t size = 1;
    int letter = -1;
    const unsigned char lead = text[at];
    if (encoding == TextEncoding::latin1 || lead < 0x80) {
      if (isLetter[lead]) letter = lead;
    } else {
      const cli::Utf8Char c = cli::decodeUtf8(text + at, length - at);
      size = c.length;
      if (c.codePoint < 0x100 && isLetter[c.codePoint]) letter = static_cast<int>(c.codePoint);
      if (c.codePoint == capitalSharpS && isLetter[sharpS]) letter = sharpS;
    }
    if (letter >= 0) {
      if (word.letters() == 0) word.start(at);
      if (!word.add<withOffsets>(static_cast<unsigned char>(letter), at)) return {BreaksOutcome::outOfMemory, 0, 0};
    } else if (word.letters() > 0) {
      if (!word.writeBreaks<withOffsets>(trie, minimums, flags, count)) return {BreaksOutcome::outOfMemory, 0, 0};
      word.start(at);
    }
    at += size;
  }
  if (word.letters() > 0 && !word.writeBreaks<withOffsets>(trie, minimums, flags, count)) {
    return {BreaksOutcome::outOfMemory, 0, 0};
  }
  return {BreaksOutcome::found, 0, count};
}

}  // namespace

std::size_t firstInvalidUtf8(const unsigned char* bytes, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const cli::Utf8Char c = cli::decodeUtf8(bytes + at, length - at);
    if (c.length == 0) return at;
    at += c.length;
  }
  return length;
}

TextBreaks findTextBreaks(const PatternTrie& trie, const unsigned char* text, std::size_t length,
                          TextEncoding encoding, Minimums minimums, unsigned char* flags) {
  std::memset(flags, 0, length + 1);
  if (encoding == TextEncoding::utf8) {
    const std::size_t bad = firstInvalidUtf8(text, length);
    if (bad != length) return {BreaksOutcome::invalidUtf8, bad, 0};
  }
  return encoding == TextEncoding::utf8 ? breaksOf<TextEncoding::utf8>(trie, text, length, minimums, flags)
                                        : breaksOf<TextEncoding::latin1>(trie, text, length, minimums, flags);
}

}  // namespace syllabix::library
