/*
 * Checks which Latin-1 bytes count as word letters, how capitals fold, and which number each
 * pattern symbol gets. The first two tests call isWordChar and foldCase alone; the others fill a
 * LetterClasses with setDesignLetters and read its arrays by byte. The last then runs
 * addPatternLetters on the same object, which numbers on from the design's symbols.
 */
#include "engine/alphabet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

TEST(Alphabet, WordLettersAreAsciiLettersAndTheSevenExtras) {
  for (unsigned char c : std::initializer_list<unsigned char>{'a', 'z', 'A', 'Z', 0xDF, 0xE4, 0xC4, 0xD6, 0xDC, 0xFC, 0xF6}) {
    EXPECT_EQ(isWordChar(c), 1) << int(c);
  }
  // 0x40, 0x5B, 0x60 and 0x7B lie just outside A-Z and a-z, so a range bound off by one fails
  // here.
  for (unsigned char c : std::initializer_list<unsigned char>{'0', '.', '-', ' ', 0x00, 0x40, 0x5B, 0x60, 0x7B, 0xC0, 0xE9, 0xFF, '\''}) {
    EXPECT_EQ(isWordChar(c), 0) << int(c);
  }
  // The results are summed, so each must be exactly 0 or 1: 52 ASCII letters and 7 others give 59.
  int count = 0;
  for (int c = 0; c < 256; ++c) count += isWordChar(static_cast<unsigned char>(c));
  EXPECT_EQ(count, 59);
}

TEST(Alphabet, FoldCaseLowersAsciiAndUmlautsOnly) {
  EXPECT_EQ(foldCase('A'), 'a');
  EXPECT_EQ(foldCase('Z'), 'z');
  EXPECT_EQ(foldCase(0xC4), 0xE4);
  EXPECT_EQ(foldCase(0xD6), 0xF6);
  EXPECT_EQ(foldCase(0xDC), 0xFC);
  // 0xC0 and 0xDE are Latin-1 capitals too, but outside the alphabet, so they must stay as they
  // are.
  for (unsigned char c : std::initializer_list<unsigned char>{'a', 0xDF, '.', 0x40, 0x5B, 0xC0, 0xDE}) EXPECT_EQ(foldCase(c), c) << int(c);
}

TEST(Alphabet, TheDesignNumbersTheThirtyOneSymbols) {
  LetterClasses letters;
  setDesignLetters(letters);
  const unsigned char* symbolIndex = letters.symbolOf;
  EXPECT_EQ(symbolIndex['a'], 0);
  EXPECT_EQ(symbolIndex['z'], 25);
  EXPECT_EQ(symbolIndex[0xDF], 26);
  EXPECT_EQ(symbolIndex[0xE4], 27);
  EXPECT_EQ(symbolIndex[0xF6], 28);
  EXPECT_EQ(symbolIndex[0xFC], 29);
  EXPECT_EQ(symbolIndex['.'], 30);
  for (unsigned char c : std::initializer_list<unsigned char>{'A', 0xC4, '0', '-', 0x00}) EXPECT_EQ(symbolIndex[c], 255) << int(c);
  EXPECT_EQ(std::count_if(std::begin(letters.symbolOf), std::end(letters.symbolOf), [](unsigned char e) { return e < 255; }),
            31);
  EXPECT_EQ(letters.symbolCount, 31u);
}

TEST(Alphabet, EveryFoldedWordLetterHasALetterSlot) {
  LetterClasses letters;
  setDesignLetters(letters);
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_EQ(letters.isLetter[c], isWordChar(byte)) << c;
    // A word's byte as it is, else folded.
    const unsigned char direct = letters.symbolOf[byte];
    // 'A' has no symbol, so it takes the slot of 'a', 0; 0xC4 goes through 0xE4 to 27.
    EXPECT_EQ(letters.slotOf[c], direct != notASymbol ? direct : letters.symbolOf[foldCase(byte)]) << c;
    if (!isWordChar(byte)) continue;
    // A bound of 29 shuts out both the full stop's 30 and 255.
    EXPECT_LE(letters.slotOf[c], 29) << c;
  }
}

// A set's own letters come after the 31, in the order the patterns first
// use them, with their capitals; no other byte becomes a letter.
TEST(Alphabet, ASetsOwnLettersFollowTheDesign) {
  LetterClasses letters;
  setDesignLetters(letters);
  // The second 0xE9 must take no new number. "\xFF" "1" is split because a hex escape would
  // swallow the digit.
  const char* const table[] = {"ch\xE2t1e", "1\xE9\xE8", "a1\xE9", "x'1y", "\xFF" "1", "\xF7" "2", "\xC9" "1", nullptr};
  addPatternLetters(letters, table);
  EXPECT_EQ(letters.symbolCount, 35u);
  EXPECT_EQ(letters.symbolOf[0xE2], 31);
  EXPECT_EQ(letters.symbolOf[0xE9], 32);
  EXPECT_EQ(letters.symbolOf[0xE8], 33);
  EXPECT_EQ(letters.symbolOf[0xFF], 34);
  EXPECT_EQ(letters.slotOf[0xC2], 31);  // Â
  EXPECT_EQ(letters.slotOf[0xC9], 32);  // É
  EXPECT_EQ(letters.isLetter[0xC9], 1);
  EXPECT_EQ(letters.symbolOf[0xC9], notASymbol);  // a pattern's capital is no symbol
  // 0xF7 and 0xD7 are the division and multiplication signs, 0x20 apart like a letter and its
  // capital; 0xEA is a letter that no pattern here uses.
  for (unsigned char c : std::initializer_list<unsigned char>{'\'', 0xF7, 0xD7, '1', 0xEA}) {
    EXPECT_EQ(letters.symbolOf[c], notASymbol) << int(c);
    EXPECT_EQ(letters.isLetter[c], 0) << int(c);
  }
}

}  // namespace
}  // namespace syllabix
