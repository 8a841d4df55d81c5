#include "library/text/text_breaks.h"

#include <cstdlib>
#include <cstring>
#include <limits>


namespace syllabix::library {
namespace {

// The framed word being gathered: "." + its Latin-1 letters + ".", and
// where its letters stand in the text. While every letter is one byte the
// word's breaks go straight into the text's flags; a word with a letter
// of several bytes keeps each letter's offset and spreads its breaks out.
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

  // A word whose first letter is at this offset of the text.
  void start(std::size_t offset) {
    letters_ = 0;
    first_ = offset;
    spread_ = false;
  }
  std::size_t letters() const { return letters_; }

  // One letter, at offset in the text. False when the word can't grow.
  bool add(unsigned char letter, std::size_t offset) {
    if (letters_ + 2 >= capacity_ && !grow(letters_ + 3)) return false;
    if (!spread_ && offset != first_ + letters_) {
      for (std::size_t k = 0; k < letters_; ++k) starts_[k] = first_ + k;
      spread_ = true;
    }
    frame_[1 + letters_] = letter;
    if (spread_) starts_[letters_] = offset;
    ++letters_;
    return true;
  }

  // Letters of one byte each, the first at offset.
  bool addRun(const unsigned char* letters, std::size_t count, std::size_t offset) {
    if (letters_ + count + 2 >= capacity_ && !grow(letters_ + count + 3)) return false;
    if (!spread_ && offset != first_ + letters_) {
      for (std::size_t k = 0; k < letters_; ++k) starts_[k] = first_ + k;
      spread_ = true;
    }
    std::memcpy(frame_ + 1 + letters_, letters, count);
    if (spread_) {
      for (std::size_t k = 0; k < count; ++k) starts_[letters_ + k] = offset + k;
    }
    letters_ += count;
    return true;
  }

  // The word's breaks into flags. Unspread, findBreaks writes its n + 1
  // flags over the word's bytes and the one after it, which are the word's.
  // With the automaton of the trie, when there is one, the same flags.
  bool writeBreaks(const PatternTrie& trie, const PatternAutomaton* automaton, Minimums minimums,
                   unsigned char* flags) {
    frame_[0] = '.';
    frame_[1 + letters_] = '.';
    const auto find = [&](unsigned char* into) {
      return (automaton != nullptr ? findBreaksWithAutomaton(*automaton, frame_, letters_ + 2, minimums, into)
                                   : findBreaks(trie, frame_, letters_ + 2, minimums, into)) == BreakOutcome::found;
    };
    if (!spread_) return find(flags + first_);
    if (!find(breaks_)) return false;
    for (std::size_t k = 1; k < letters_; ++k) flags[starts_[k]] = breaks_[k];
    return true;
  }

 private:
  // Room for at least `needed` frame bytes.
  bool grow(std::size_t needed) {
    const std::size_t limit = std::numeric_limits<std::size_t>::max() / (4 * sizeof(std::size_t));
    std::size_t capacity = capacity_;
    while (capacity < needed) {
      if (capacity > limit) return false;
      capacity *= 2;
    }
    auto* frame = static_cast<unsigned char*>(std::malloc(2 * capacity));
    auto* starts = static_cast<std::size_t*>(std::malloc(capacity * sizeof(std::size_t)));
    if (frame == nullptr || starts == nullptr) {
      std::free(frame);
      std::free(starts);
      return false;
    }
    std::memcpy(frame, frame_, 1 + letters_);
    if (spread_) std::memcpy(starts, starts_, letters_ * sizeof(std::size_t));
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
  std::size_t capacity_ = shortCapacity;  // frame bytes, and as many flags behind them
  std::size_t letters_ = 0;
  std::size_t first_ = 0;
  bool spread_ = false;  // a letter of several bytes: starts_ holds every letter's offset
};

// One pass over a text in one encoding.
template <TextEncoding encoding>
BreaksOutcome breaksOf(const PatternTrie& trie, const PatternAutomaton* automaton, const unsigned char* text,
                       std::size_t length, Minimums minimums, unsigned char* flags) {
  const unsigned char* isLetter = trie.letters.isLetter;
  const auto oneByteLetter = [&](unsigned char c) {
    return isLetter[c] != 0 && (encoding == TextEncoding::latin1 || c < 0x80);
  };
  WordBuffer word;
  std::size_t at = 0;
  while (at < length) {
    // A run of one-byte letters at once: in Latin-1 every word is one.
    if (oneByteLetter(text[at])) {
      std::size_t end = at + 1;
      while (end < length && oneByteLetter(text[end])) ++end;
      if (word.letters() == 0) word.start(at);
      if (!word.addRun(text + at, end - at, at)) return BreaksOutcome::outOfMemory;
      at = end;
      continue;
    }
    // A character that is no letter of one byte: a letter of several, or
    // the end of a word.
    std::size_t size = 1;
    int letter = -1;
    if (encoding == TextEncoding::utf8 && text[at] >= 0x80) {
      const Utf8Char c = decodeUtf8(text + at, length - at);
      size = c.length;
      const int latin1 = wordLatin1Of(c.codePoint);
      if (latin1 >= 0 && isLetter[latin1]) letter = latin1;
    }
    if (letter >= 0) {
      if (word.letters() == 0) word.start(at);
      if (!word.add(static_cast<unsigned char>(letter), at)) return BreaksOutcome::outOfMemory;
    } else if (word.letters() > 0) {
      if (!word.writeBreaks(trie, automaton, minimums, flags)) return BreaksOutcome::outOfMemory;
      word.start(at);
    }
    at += size;
  }
  if (word.letters() > 0 && !word.writeBreaks(trie, automaton, minimums, flags)) return BreaksOutcome::outOfMemory;
  return BreaksOutcome::found;
}

// A text that is one short word, the call a word list makes, that
// findWordBreaks did not take: framed on the stack and walked at once, without the scan for words, the flags' clearing
// or the UTF-8 check, which its letters stand for. Its letters are bytes
// of the set's letters, and in UTF-8 below 0x80 or a two-byte character of
// U+0080 to U+00FF; any other text gives false with flags untouched, for
// the whole walk; else true, with the outcome in *outcome. Per word through the C API, callgrind on every ngerman
// word against breaksOf (bench/library_benchmark.cpp, per word).
bool wordBreaks(const PatternTrie& trie, const PatternAutomaton* automaton, const unsigned char* text,
                std::size_t length, TextEncoding encoding, Minimums minimums, unsigned char* flags,
                BreaksOutcome* outcome) {
  if (length == 0 || length > shortWordLetters) return false;
  const unsigned char* isLetter = trie.letters.isLetter;
  unsigned char frame[shortWordLetters + 2];
  // Where each letter starts in the text, for a word of two-byte letters.
  unsigned char starts[shortWordLetters];
  std::size_t letters = 0;
  unsigned char allLetters = 1;
  if (encoding == TextEncoding::latin1) {
    for (std::size_t i = 0; i < length; ++i) {
      frame[1 + i] = text[i];
      allLetters &= static_cast<unsigned char>(isLetter[text[i]] != 0);
    }
    letters = length;
  } else {
    unsigned char high = 0;
    for (std::size_t i = 0; i < length; ++i) {
      frame[1 + i] = text[i];
      allLetters &= static_cast<unsigned char>(isLetter[text[i]] != 0);
      high |= text[i];
    }
    letters = length;
    if (high >= 0x80) {
      // ä, ö, ü, ß and the other letters of Latin-1: C2 or C3 and a
      // continuation byte.
      allLetters = 1;
      letters = 0;
      for (std::size_t i = 0; i < length; ++letters) {
        unsigned char c = text[i];
        starts[letters] = static_cast<unsigned char>(i);
        if (c < 0x80) {
          ++i;
        } else {
          if ((c != 0xC2 && c != 0xC3) || i + 1 == length || (text[i + 1] & 0xC0) != 0x80) return false;
          c = static_cast<unsigned char>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
          i += 2;
        }
        frame[1 + letters] = c;
        allLetters &= static_cast<unsigned char>(isLetter[c] != 0);
      }
    }
  }
  if (allLetters == 0) return false;
  frame[0] = '.';
  frame[1 + letters] = '.';
  // findBreaks writes letters + 1 flags: over the text's own when every
  // letter is a byte, else to where each letter starts.
  const bool bytes = letters == length;
  unsigned char breaks[shortWordLetters + 1];
  unsigned char* const into = bytes ? flags : breaks;
  const BreakOutcome found = automaton != nullptr
                                 ? findBreaksWithAutomaton(*automaton, frame, letters + 2, minimums, into)
                                 : findBreaks(trie, frame, letters + 2, minimums, into);
  *outcome = found == BreakOutcome::found ? BreaksOutcome::found : BreaksOutcome::outOfMemory;
  if (bytes) return true;
  std::memset(flags, 0, length + 1);
  if (found != BreakOutcome::found) return true;
  for (std::size_t k = 1; k < letters; ++k) flags[starts[k]] = breaks[k];
  return true;
}

}  // namespace

TextBreaks findTextBreaks(const PatternTrie& trie, const PatternAutomaton* automaton, const unsigned char* text,
                          std::size_t length, TextEncoding encoding, Minimums minimums, unsigned char* flags) {
  BreaksOutcome word = BreaksOutcome::found;
  if (wordBreaks(trie, automaton, text, length, encoding, minimums, flags, &word)) return {word, 0};
  std::memset(flags, 0, length + 1);
  if (encoding == TextEncoding::utf8) {
    const std::size_t bad = firstInvalidUtf8(text, length);
    if (bad != length) return {BreaksOutcome::invalidUtf8, bad};
  }
  const BreaksOutcome outcome = encoding == TextEncoding::utf8
                                    ? breaksOf<TextEncoding::utf8>(trie, automaton, text, length, minimums, flags)
                                    : breaksOf<TextEncoding::latin1>(trie, automaton, text, length, minimums, flags);
  return {outcome, 0};
}

}  // namespace syllabix::library
