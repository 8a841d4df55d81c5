#include "library/text/text_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "library/text/link_runs.h"

namespace syllabix::library {
namespace {

constexpr unsigned char softHyphen = 0xAD;

// A character of a word: a word letter of the run's set, or a soft hyphen,
// which joins two parts of one word.
bool isWordPart(const unsigned char* wordLetters, unsigned char latin1) {
  return latin1 == softHyphen || wordLetters[latin1] != 0;
}

// How a stretch of raw input reads, character by character; a soft hyphen
// counts as a letter, so that no cut falls inside its word. In Latin-1
// every byte is a character; in UTF-8 a byte that starts no valid
// character counts as a one-byte separator here (the piece that holds it
// fails its check later), and a character cut short by the end of the
// stretch is left out of every answer.
class RawText {
 public:
  RawText(TextEncoding encoding, const unsigned char* wordLetters, const unsigned char* bytes, std::size_t length)
      : encoding_(encoding), wordLetters_(wordLetters), bytes_(bytes), length_(length) {}

  // The end of the last separator character, preferring a line feed; 0 if
  // none. The first `letters` bytes are known to be whole letters.
  std::size_t cutPoint(std::size_t letters) const {
    const std::size_t lineFeed =
        std::string_view(reinterpret_cast<const char*>(bytes_) + letters, length_ - letters).rfind('\n');
    if (lineFeed != std::string_view::npos) return letters + lineFeed + 1;
    std::size_t cut = 0;
    for (std::size_t p = letters; p < length_;) {
      std::size_t end = 0;
      bool letter = false;
      if (!next(p, end, letter)) break;
      if (!letter) cut = end;
      p = end;
    }
    return cut;
  }

  // The whole letters at the start, from the first `bytes` of them (and
  // `count` letters) on: their bytes and number, and whether a character
  // other than a letter follows them (false: the stretch ends, perhaps
  // inside a character).
  void leadingLetters(std::size_t& bytes, std::size_t& count, bool& nonLetterFollows) const {
    std::size_t p = bytes;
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
      ++count;
    }
    bytes = p;
  }

 private:
  // The character at p: its end and whether it is a letter. False when it
  // is cut short by the end of the stretch.
  bool next(std::size_t p, std::size_t& end, bool& letter) const {
    if (encoding_ == TextEncoding::latin1) {
      end = p + 1;
      letter = isWordPart(wordLetters_, bytes_[p]);
      return true;
    }
    bool incomplete = false;
    Utf8Char c = decodeUtf8(bytes_ + p, length_ - p, &incomplete);
    if (incomplete) return false;
    end = p + (c.length == 0 ? 1 : c.length);
    const int latin1 = wordLatin1Of(c.codePoint);
    letter = c.length != 0 && latin1 >= 0 && isWordPart(wordLetters_, static_cast<unsigned char>(latin1));
    return true;
  }

  TextEncoding encoding_;
  const unsigned char* wordLetters_;  // 1 for a word letter of the run's set
  const unsigned char* bytes_;
  std::size_t length_;
};

// White space as the page filter has it: space, tab, line feed, form feed,
// carriage return and the no-break space (0xA0, in UTF-8 C2 A0). The
// length of the white space at bytes[k], 0 when there is none.
std::size_t spaceLengthAt(const unsigned char* bytes, std::size_t k, std::size_t length, TextEncoding encoding) {
  const unsigned char c = bytes[k];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return 1;
  if (encoding == TextEncoding::latin1) return c == 0xA0 ? 1 : 0;
  return c == 0xC2 && k + 1 < length && bytes[k + 1] == 0xA0 ? 2 : 0;
}

// The end of the last white space of bytes[0, length), or 0.
std::size_t afterLastSpace(const unsigned char* bytes, std::size_t length, TextEncoding encoding) {
  for (std::size_t k = length; k > 0; --k) {
    if (spaceLengthAt(bytes, k - 1, length, encoding) == 1) return k;
    if (k >= 2 && spaceLengthAt(bytes, k - 2, length, encoding) == 2) return k;
  }
  return 0;
}

}  // namespace

TextHyphen textHyphenOf(const std::string& written, TextEncoding encoding) {
  TextHyphen made;
  if (encoding == TextEncoding::latin1) {
    if (written.size() == 1) {
      made.engineHyphen = written[0];
      return made;
    }
  } else {
    const Utf8Char c = decodeUtf8(reinterpret_cast<const unsigned char*>(written.data()), written.size());
    if (c.length == written.size() && c.length > 0 && c.codePoint < 0x100) {
      made.engineHyphen = static_cast<char>(c.codePoint);
      return made;
    }
  }
  made.engineHyphen = hyphenMarker;
  made.hyphen = written;
  return made;
}

std::string softHyphenIn(TextEncoding encoding) {
  return encoding == TextEncoding::utf8 ? std::string("\xC2\xAD") : std::string("\xAD");
}

TextFilter::TextFilter(const Hyphenator& hyphenator, TextEncoding encoding, const TextHyphen& hyphen, ByteSink& sink,
                       const FilterLimits& limits, bool keepLinks)
    : StreamFilter(sink),
      hyphenator_(hyphenator),
      encoding_(encoding),
      engineHyphen_(hyphen.hyphen.empty() ? hyphen.engineHyphen : hyphenMarker),
      hyphen_(hyphen.hyphen),
      blockBytes_(std::max<std::size_t>(limits.blockBytes, 1)),
      longestWord_(hyphenator.longestWord()),
      pending_(0),
      latin1Run_(0),
      engineOutput_(0),
      keepLinks_(keepLinks) {
  // A waiting word (3 bytes a letter at most: ẞ) with a character cut
  // short, and one block; the engine's output of as many Latin-1 bytes.
  const std::size_t bound = std::numeric_limits<std::size_t>::max() / 8 - 4;
  if (longestWord_ > bound / 3 || blockBytes_ > bound - 3 * longestWord_) {
    fail(FilterEnd::outOfMemory);
    return;
  }
  pendingCapacity_ = 3 * longestWord_ + 3 + blockBytes_;
  pending_ = HeapBlock(pendingCapacity_);
  if (encoding == TextEncoding::utf8) latin1Run_ = HeapBlock(pendingCapacity_);
  engineOutput_ = HeapBlock(2 * pendingCapacity_ + 1);
  if (pending_.bytes() == nullptr || engineOutput_.bytes() == nullptr ||
      (encoding_ == TextEncoding::utf8 && latin1Run_.bytes() == nullptr)) {
    fail(FilterEnd::outOfMemory);
    return;
  }
  hyphenator_.startStream();
}

std::size_t TextFilter::room() const {
  if (pending_.bytes() == nullptr) return 0;
  // What waits is a word, or the end of a block after its last line feed,
  // so there is always room.
  return std::min(blockBytes_, pendingCapacity_ - pendingLength_);
}

void TextFilter::take(std::size_t count, bool atEnd) {
  pendingLength_ += count;
  const unsigned char* const wordLetters = hyphenator_.wordLetters();
  // The letters at the start were looked at before: a byte at a time, a
  // long word is read once, not at every block.
  bool nonLetterFollows = false;
  RawText(encoding_, wordLetters, pending_.unsignedBytes(), pendingLength_)
      .leadingLetters(leadingLetterBytes_, leadingLetterCount_, nonLetterFollows);
  std::size_t start = 0;
  if (insideLongWord_) {
    start = leadingLetterBytes_;
    if (!output_.write(pending_.bytes(), start)) return failWrite();
    if (nonLetterFollows || atEnd) insideLongWord_ = false;
  }
  const unsigned char* rest = pending_.unsignedBytes() + start;
  std::size_t cut = pendingLength_;
  if (!atEnd) {
    cut = start + RawText(encoding_, wordLetters, rest, pendingLength_ - start).cutPoint(leadingLetterBytes_ - start);
    if (keepLinks_) {
      const std::size_t spaceCut = start + afterLastSpace(rest, pendingLength_ - start, encoding_);
      if (pendingLength_ - spaceCut <= 3 * longestWord_) cut = spaceCut;
    }
  }
  if (cut > start && !(keepLinks_ ? hyphenateKeepingLinks(rest, cut - start, consumed_ + start)
                                  : hyphenatePiece(rest, cut - start, consumed_ + start))) {
    return;
  }
  dropPending(cut);
  if (atEnd) return;

  // What waits now is the text after the block's last line feed, cut at
  // its separators next time, or one word, begun in this block or before.
  // When that word grows too long to hold, it goes out as it stands.
  RawText(encoding_, wordLetters, pending_.unsignedBytes(), pendingLength_)
      .leadingLetters(leadingLetterBytes_, leadingLetterCount_, nonLetterFollows);
  if (!insideLongWord_ && !nonLetterFollows && leadingLetterCount_ > longestWord_) {
    if (!output_.write(pending_.bytes(), leadingLetterBytes_)) return failWrite();
    dropPending(leadingLetterBytes_);
    insideLongWord_ = true;
  }
}

// Only the whole leading letters, or at least them, are ever dropped.
void TextFilter::dropPending(std::size_t count) {
  if (count == 0) return;
  std::memmove(pending_.bytes(), pending_.bytes() + count, pendingLength_ - count);
  pendingLength_ -= count;
  consumed_ += count;
  leadingLetterBytes_ = 0;
  leadingLetterCount_ = 0;
}

bool TextFilter::hyphenatePiece(const unsigned char* piece, std::size_t length, std::uint64_t offset) {
  if (encoding_ == TextEncoding::latin1) {
    if (hyphenateLatin1(piece, length, false)) return true;
    failWrite();
    return false;
  }
  // Latin-1's characters, which German text is made of, go to the run in
  // one pass: ASCII eight bytes at a time and the two-byte characters of
  // U+0080 to U+00FF decoded in place, which are valid as they are read
  // (text/utf-8 of filter_benchmark against a check of the whole piece,
  // then a decoder call for each character). Stops at any other sequence.
  unsigned char* const run = latin1Run_.unsignedBytes();
  std::size_t runLength = 0;
  std::size_t p = 0;
  const auto takeLatin1 = [&] {
    for (;;) {
      while (p + 8 <= length) {
        std::uint64_t eight;
        std::memcpy(&eight, piece + p, 8);
        if ((eight & 0x8080808080808080u) != 0) break;
        std::memcpy(run + runLength, &eight, 8);
        runLength += 8;
        p += 8;
      }
      while (p < length && piece[p] < 0x80) run[runLength++] = piece[p++];
      if (p + 1 >= length || (piece[p] & 0xFE) != 0xC2 || (piece[p + 1] & 0xC0) != 0x80) return;
      run[runLength++] = static_cast<unsigned char>(((piece[p] & 0x1F) << 6) | (piece[p + 1] & 0x3F));
      p += 2;
    }
  };
  takeLatin1();
  // The rest of the piece is checked whole before any of it is written.
  const std::size_t bad = p + firstInvalidUtf8(piece + p, length - p);
  if (bad != length) {
    failUtf8(offset + bad, piece[bad]);
    return false;
  }
  // A character outside Latin-1 is a separator: the text on either side
  // of it is hyphenated on its own, and it goes out as it came in.
  while (p < length) {
    const Utf8Char c = decodeUtf8(piece + p, length - p);
    if (c.codePoint == capitalSharpS) {
      capitalSharpS_.push_back(runLength);
      run[runLength++] = sharpS;
    } else {
      if (!writeLatin1Run(runLength) || !output_.write(reinterpret_cast<const char*>(piece + p), c.length)) {
        failWrite();
        return false;
      }
      runLength = 0;
    }
    p += c.length;
    takeLatin1();
  }
  if (writeLatin1Run(runLength)) return true;
  failWrite();
  return false;
}

// The piece with each run that is a link as it stands, and the text
// between them hyphenated. Runs end at white space, a separator, so the
// stretches between them give the output of the whole. A piece in UTF-8 is
// checked whole first, as hyphenatePiece checks it.
bool TextFilter::hyphenateKeepingLinks(const unsigned char* piece, std::size_t length, std::uint64_t offset) {
  // Most pieces hold no mark of a link: they go the common way at once.
  if (!holdsLinkMark(piece, length)) return hyphenatePiece(piece, length, offset);
  if (encoding_ == TextEncoding::utf8) {
    const std::size_t bad = firstInvalidUtf8(piece, length);
    if (bad != length) {
      failUtf8(offset + bad, piece[bad]);
      return false;
    }
  }
  std::size_t from = 0;  // the first byte not yet written
  for (std::size_t k = 0; k < length;) {
    const std::size_t space = spaceLengthAt(piece, k, length, encoding_);
    if (space > 0) {
      k += space;
      continue;
    }
    std::size_t runEnd = k;
    while (runEnd < length && spaceLengthAt(piece, runEnd, length, encoding_) == 0) ++runEnd;
    if (holdsLinkMark(piece + k, runEnd - k)) {
      if (k > from && !hyphenatePiece(piece + from, k - from, offset + from)) return false;
      if (!output_.write(reinterpret_cast<const char*>(piece + k), runEnd - k)) {
        failWrite();
        return false;
      }
      from = runEnd;
    }
    k = runEnd;
  }
  return from == length || hyphenatePiece(piece + from, length - from, offset + from);
}

bool TextFilter::writeLatin1Run(std::size_t length) {
  const bool written = hyphenateLatin1(latin1Run_.unsignedBytes(), length, true);
  capitalSharpS_.clear();
  return written;
}

// Latin-1 text hyphenated, written in the run's encoding. A word that
// holds a soft hyphen goes out as it stands: its author placed its
// breaks. The stretches around it begin and end at separators, so the
// engine's output for them is its output for the whole.
bool TextFilter::hyphenateLatin1(const unsigned char* text, std::size_t length, bool utf8) {
  const unsigned char* const wordLetters = hyphenator_.wordLetters();
  std::size_t start = 0;
  for (;;) {
    const void* found = std::memchr(text + start, softHyphen, length - start);
    if (found == nullptr) return hyphenateStretch(text, start, length, utf8);
    std::size_t wordStart = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - text);
    std::size_t wordEnd = wordStart;
    while (wordStart > start && isWordPart(wordLetters, text[wordStart - 1])) --wordStart;
    while (wordEnd < length && isWordPart(wordLetters, text[wordEnd])) ++wordEnd;
    if (!hyphenateStretch(text, start, wordStart, utf8)) return false;
    if (!writeAsItStands(text, wordStart, wordEnd, utf8)) return false;
    start = wordEnd;
  }
}

// The first ẞ of capitalSharpS_ at or after position from of the run.
std::size_t TextFilter::firstSharpSFrom(std::size_t from) const {
  return static_cast<std::size_t>(std::lower_bound(capitalSharpS_.begin(), capitalSharpS_.end(), from) -
                                  capitalSharpS_.begin());
}

// The text from `from` to `to`, hyphenated; positions count from text,
// as capitalSharpS_ does.
bool TextFilter::hyphenateStretch(const unsigned char* text, std::size_t from, std::size_t to, bool utf8) {
  if (from == to) return true;
  OutputText output{engineOutput_.bytes(), 0};
  const std::size_t sharpS = firstSharpSFrom(from);
  if (sharpS == capitalSharpS_.size() || capitalSharpS_[sharpS] >= to) {
    hyphenator_.hyphenate(text + from, to - from, engineHyphen_, output);
    return writeHyphenated(text + from, from, output, utf8, hyphen_);
  }
  // A ẞ is written back where its ß stands in the input: the engine writes
  // the marker, so that the walk below keeps its place in the input.
  std::string hyphen = hyphen_;
  if (hyphen.empty()) {
    char hyphenUtf8[2];
    const char* end = appendLatin1AsUtf8(hyphenUtf8, static_cast<unsigned char>(engineHyphen_));
    hyphen = std::string(hyphenUtf8, static_cast<std::size_t>(end - hyphenUtf8));
  }
  hyphenator_.hyphenate(text + from, to - from, hyphenMarker, output);
  return writeHyphenated(text + from, from, output, utf8, hyphen);
}

// A word that holds a soft hyphen, from `from` to `to`, as it came.
bool TextFilter::writeAsItStands(const unsigned char* text, std::size_t from, std::size_t to, bool utf8) {
  if (!utf8) return output_.write(reinterpret_cast<const char*>(text + from), to - from);
  std::size_t nextSharpS = firstSharpSFrom(from);
  for (std::size_t k = from; k < to; ++k) {
    char* end = output_.room(3);
    if (end == nullptr) return false;
    if (nextSharpS < capitalSharpS_.size() && capitalSharpS_[nextSharpS] == k) {
      ++nextSharpS;
      for (char byte : {'\xE1', '\xBA', '\x9E'}) *end++ = byte;  // U+1E9E
      output_.used(end);
      continue;
    }
    output_.used(appendLatin1AsUtf8(end, text[k]));
  }
  return true;
}

// The engine's output of input, in the encoding of the run, with the
// hyphen string in place of each inserted marker (none: the engine wrote
// the hyphen itself). input stands at position `first` of the run, as
// capitalSharpS_ counts.
bool TextFilter::writeHyphenated(const unsigned char* input, std::size_t first, const OutputText& output, bool utf8,
                     const std::string& hyphen) {
  const char* engineBytes = output.bytes;
  const std::size_t length = output.length;
  if (hyphen.empty()) {
    if (!utf8) return output_.write(engineBytes, length);
    // Written in place, a block at a time: ASCII eight bytes at once and
    // each other byte as its two (text/utf-8 of filter_benchmark against a
    // write of each ASCII stretch and each other character on its own).
    constexpr std::size_t block = StagedOutput::capacity / 2;
    for (std::size_t k = 0; k < length;) {
      const std::size_t blockEnd = k + std::min(length - k, block);
      char* end = output_.room(2 * (blockEnd - k));
      if (end == nullptr) return false;
      while (k < blockEnd) {
        if (k + 8 <= blockEnd) {
          std::uint64_t eight;
          std::memcpy(&eight, engineBytes + k, 8);
          if ((eight & 0x8080808080808080u) == 0) {
            std::memcpy(end, &eight, 8);
            end += 8;
            k += 8;
            continue;
          }
        }
        end = appendLatin1AsUtf8(end, static_cast<unsigned char>(engineBytes[k++]));
      }
      output_.used(end);
    }
    return true;
  }
  // A short hyphen is copied as one block of shortHyphen bytes: "text/
  // latin-1 &shy;" of filter_benchmark in 216 ms, against 231 ms with a
  // write of the string at each break.
  constexpr std::size_t shortHyphen = 16;
  char padded[shortHyphen] = {};
  const bool isShort = hyphen.size() <= shortHyphen;
  if (isShort) hyphen.copy(padded, hyphen.size());
  constexpr std::size_t block = StagedOutput::capacity / (2 * shortHyphen);
  std::size_t i = 0;  // input position of engineBytes[k]
  std::size_t nextSharpS = firstSharpSFrom(first);
  for (std::size_t k = 0; k < length;) {
    const std::size_t blockEnd = k + std::min(length - k, block);
    char* end = output_.room(shortHyphen * block);
    if (end == nullptr) return false;
    for (; k < blockEnd; ++k) {
      const char c = engineBytes[k];
      // An inserted marker stands before a letter; one of the text stands
      // for itself.
      if (c == hyphenMarker && input[i] != static_cast<unsigned char>(hyphenMarker)) {
        if (isShort) {
          std::memcpy(end, padded, shortHyphen);
          end += hyphen.size();
          continue;
        }
        output_.used(end);
        if (!output_.write(hyphen.data(), hyphen.size())) return false;
        end = output_.room(shortHyphen * block);
        if (end == nullptr) return false;
        continue;
      }
      if (nextSharpS < capitalSharpS_.size() && capitalSharpS_[nextSharpS] == first + i) {
        ++nextSharpS;
        ++i;
        for (char byte : {'\xE1', '\xBA', '\x9E'}) *end++ = byte;  // U+1E9E
        continue;
      }
      ++i;
      if (utf8) {
        end = appendLatin1AsUtf8(end, static_cast<unsigned char>(c));
      } else {
        *end++ = c;
      }
    }
    output_.used(end);
  }
  return true;
}

}  // namespace syllabix::library
