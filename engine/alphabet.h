// The pattern symbols, the word letters and the case folding of a trie.
// Text is Windows Latin-1, one byte per character; the tables here are
// fixed, no locale widens them.
//
// The design's alphabet is 31 symbols: a-z, ß ä ö ü and the full stop, with
// the word letters A-Z, a-z and ß ä ö ü Ä Ö Ü. The built-in set and every
// pattern file use it. A set that brings its own letters (a TeX set with é
// or ñ) adds each further Latin-1 small letter its patterns use, after the
// 31, and its capital folds to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace syllabix {

inline constexpr int alphabetSize = 31;     // the design's symbols
inline constexpr int largestAlphabet = 63;  // with a set's own letters
inline constexpr int fullStopPosition = 30;
inline constexpr unsigned char notASymbol = 255;

// Positions 0-25 a-z, 26 ß, 27 ä, 28 ö, 29 ü, 30 the full stop.
inline constexpr unsigned char alphabet[alphabetSize + 1] =
    "abcdefghijklmnopqrstuvwxyz\xDF\xE4\xF6\xFC.";

// The word letters outside ASCII: ß ä ö ü Ä Ö Ü.
inline constexpr unsigned char extraLetters[7] = {0xDF, 0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC};

// Which alphabet a build uses.
enum class Alphabet : std::uint8_t {
  design,      // the 31 symbols; a pattern with any other symbol is left out
  ownLetters,  // the 31 and every further Latin-1 small letter the patterns use
};

// What a trie knows of bytes. Immutable once its trie is built.
struct LetterClasses {
  unsigned char symbolOf[256];  // a pattern's byte -> its position, or notASymbol
  unsigned char slotOf[256];    // a word's byte, either case -> its position, or notASymbol
  unsigned char isLetter[256];  // 1 for a word letter, else 0
  std::uint32_t symbolCount;    // alphabetSize, or up to largestAlphabet
};

// The design's alphabet.
void setDesignLetters(LetterClasses& letters);

// Adds to letters every Latin-1 small letter outside them that a pattern of
// the table (slots closed by none) or of the bytes uses, while there is
// room; digits and every other byte are no letters. A capital folds to its
// small letter as Latin-1 pairs them; ÿ and ß have no capital here.
void addPatternLetters(LetterClasses& letters, const char* const* table);
void addPatternLetters(LetterClasses& letters, const unsigned char* bytes, std::size_t length);

// 1 for A-Z, a-z and the seven extraLetters, else 0: the design's word rule.
constexpr int isWordChar(unsigned char c) {
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A)) return 1;
  for (unsigned char extra : extraLetters) {
    if (c == extra) return 1;
  }
  return 0;
}

// A-Z to a-z, Ä Ö Ü to ä ö ü; every other byte unchanged.
constexpr unsigned char foldCase(unsigned char c) {
  if (c >= 0x41 && c <= 0x5A) return static_cast<unsigned char>(c + 0x20);
  if (c == 0xC4) return 0xE4;
  if (c == 0xD6) return 0xF6;
  if (c == 0xDC) return 0xFC;
  return c;
}

// The design's letter classes, made when the module is compiled: a build
// copies them and spends no time making them.
constexpr LetterClasses makeDesignLetters() {
  LetterClasses letters{};
  for (int c = 0; c < 256; ++c) letters.symbolOf[c] = notASymbol;
  for (int position = 0; position < alphabetSize; ++position) {
    letters.symbolOf[alphabet[position]] = static_cast<unsigned char>(position);
  }
  // A word's byte is looked up as it is, then folded, as the plug-in has
  // always done.
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    unsigned char slot = letters.symbolOf[byte];
    if (slot == notASymbol) slot = letters.symbolOf[foldCase(byte)];
    letters.slotOf[c] = slot;
    letters.isLetter[c] = static_cast<unsigned char>(isWordChar(byte));
  }
  letters.symbolCount = alphabetSize;
  return letters;
}
inline constexpr LetterClasses designLetterClasses = makeDesignLetters();

}  // namespace syllabix
