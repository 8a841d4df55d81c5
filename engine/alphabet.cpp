/*
 * Extends a trie's letter tables with the letters its patterns use. The tables must be filled by
 * setDesignLetters first, because new letters are numbered on from symbolCount. Bytes already
 * known are skipped, so repeats change nothing.
 */
#include "engine/alphabet.h"

namespace syllabix {
namespace {

// A Latin-1 small letter outside ASCII that has a capital 0x20 below it.
bool hasLatin1Capital(unsigned char c) { return c >= 0xE0 && c <= 0xFE && c != 0xF7; }

bool isLatin1SmallLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || c == 0xDF || hasLatin1Capital(c) || c == 0xFF;
}

void addLetter(LetterClasses& letters, unsigned char c) {
  if (letters.symbolOf[c] != notASymbol || !isLatin1SmallLetter(c)) return;
  // Once 63 symbols are taken, further letters silently stay notASymbol.
  if (letters.symbolCount >= static_cast<std::uint32_t>(largestAlphabet)) return;
  const auto position = static_cast<unsigned char>(letters.symbolCount++);
  letters.symbolOf[c] = position;
  letters.slotOf[c] = position;
  letters.isLetter[c] = 1;
  // With é (0xE9) as the first addition, é takes position 31 and É (0xC9) shares that slot in
  // words, but symbolOf is not set for É.
  if (hasLatin1Capital(c)) {
    const auto capital = static_cast<unsigned char>(c - 0x20);
    letters.slotOf[capital] = position;
    letters.isLetter[capital] = 1;
  }
}

}  // namespace

void setDesignLetters(LetterClasses& letters) { letters = designLetterClasses; }

void addPatternLetters(LetterClasses& letters, const char* const* table) {
  for (std::size_t slot = 0; table[slot] != nullptr; ++slot) {
    for (const char* p = table[slot]; *p != '\0'; ++p) addLetter(letters, static_cast<unsigned char>(*p));
  }
}

void addPatternLetters(LetterClasses& letters, const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) addLetter(letters, bytes[i]);
}

}  // namespace syllabix
