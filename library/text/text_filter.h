// The text filter: hyphenates a text pushed to it piece by piece.
//
// Each block is cut after its last line feed, or after its last separator
// when it holds no line feed. The word that runs on past the cut waits for
// the next block, so the pieces together give the output of one run over
// the whole text.
//
// In UTF-8 a piece is checked whole before any of it is written: invalid
// UTF-8 ends the filter with its byte offset, and nothing of that piece is
// written.
//
// The hyphen is one byte that the engine writes, or a string: then the
// engine writes hyphenMarker and the filter writes the string in its place.
// An inserted marker stands right before a letter, where the text itself
// has that letter, so the walk over the engine's input and output side by
// side tells it from a marker byte of the text.
//
// With keepLinks, a run of text without white space that holds "://", "@"
// or "www." goes out as it stands, as the page filter keeps links; a cut
// then falls after white space, so that no run is split, unless the run
// grows past 3 x longestWord bytes, which is cut as without keepLinks.
//
// Memory is bounded by the block size and the hyphenator's longestWord,
// whatever the input: a word of more letters than that can't be held, so
// it goes out as it stands, without breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/text/filter_stream.h"
#include "library/text/hyphenator.h"
#include "library/text/text_encoding.h"

namespace syllabix::library {

// How the text filter writes a break: hyphen empty, the engine writes
// engineHyphen; else the filter writes these bytes (in the text's
// encoding) at each break.
struct TextHyphen {
  char engineHyphen = '-';
  std::string hyphen;
};

// The hyphen as the tool and the C API take it for a text: one Latin-1
// character in the encoding is written by the engine, anything longer by
// the filter.
TextHyphen textHyphenOf(const std::string& written, TextEncoding encoding);

// The soft hyphen in an encoding.
std::string softHyphenIn(TextEncoding encoding);

class TextFilter final : public StreamFilter {
 public:
  // The hyphenator is the caller's, ready, with its trie. The filter takes
  // about 4 x (3 x longestWord + blockBytes) bytes; when they are refused,
  // or too many to ask for, its outcome is outOfMemory from the start.
  TextFilter(const Hyphenator& hyphenator, TextEncoding encoding, const TextHyphen& hyphen, ByteSink& sink,
             const FilterLimits& limits = FilterLimits(), bool keepLinks = false);

 private:
  std::size_t room() const override;
  char* pendingEnd() override { return pending_.bytes() + pendingLength_; }
  void take(std::size_t count, bool atEnd) override;
  void dropPending(std::size_t count);
  bool hyphenatePiece(const unsigned char* piece, std::size_t length, std::uint64_t offset);
  bool hyphenateKeepingLinks(const unsigned char* piece, std::size_t length, std::uint64_t offset);
  bool writeLatin1Run(std::size_t length);
  bool hyphenateLatin1(const unsigned char* text, std::size_t length, bool utf8);
  std::size_t firstSharpSFrom(std::size_t from) const;
  bool hyphenateStretch(const unsigned char* text, std::size_t from, std::size_t to, bool utf8);
  bool writeAsItStands(const unsigned char* text, std::size_t from, std::size_t to, bool utf8);
  bool writeHyphenated(const unsigned char* input, std::size_t first, const OutputText& output, bool utf8,
                       const std::string& hyphen);

  const Hyphenator& hyphenator_;
  TextEncoding encoding_;
  char engineHyphen_;   // what the engine writes at a break
  std::string hyphen_;  // what the filter writes in place of each marker; empty: nothing
  std::size_t blockBytes_;
  std::size_t longestWord_;
  std::size_t pendingCapacity_ = 0;
  HeapBlock pending_;     // input not yet written: a waiting word and the latest block
  HeapBlock latin1Run_;   // UTF-8 only: the Latin-1 text between two characters outside Latin-1
  std::vector<std::size_t> capitalSharpS_;  // where latin1Run_ holds a ß that was ẞ
  HeapBlock engineOutput_;
  std::size_t pendingLength_ = 0;
  std::uint64_t consumed_ = 0;  // input bytes before pending
  // The whole letters at the start of pending_ that were looked at: their
  // bytes and number.
  std::size_t leadingLetterBytes_ = 0;
  std::size_t leadingLetterCount_ = 0;
  bool insideLongWord_ = false;
  bool keepLinks_;
};

}  // namespace syllabix::library
