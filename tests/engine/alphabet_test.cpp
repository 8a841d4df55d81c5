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
  for (unsigned char c : std::initializer_list<unsigned char>{'0', '.', '-', ' ', 0x00, 0x40, 0x5B, 0x60, 0x7B, 0xC0, 0xE9, 0xFF, '\''}) {
    EXPECT_EQ(isWordChar(c), 0) << int(c);
  }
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
  for (unsigned char c : std::initializer_list<unsigned char>{'a', 0xDF, '.', 0x40, 0x5B, 0xC0, 0xDE}) EXPECT_EQ(foldCase(c), c) << int(c);
}

TEST(Alphabet, SymbolIndexNumbersTheThirtyOneSymbols) {
  buildSymbolIndex();
  EXPECT_EQ(symbolIndex['a'], 0);
  EXPECT_EQ(symbolIndex['z'], 25);
  EXPECT_EQ(symbolIndex[0xDF], 26);
  EXPECT_EQ(symbolIndex[0xE4], 27);
  EXPECT_EQ(symbolIndex[0xF6], 28);
  EXPECT_EQ(symbolIndex[0xFC], 29);
  EXPECT_EQ(symbolIndex['.'], 30);
  for (unsigned char c : std::initializer_list<unsigned char>{'A', 0xC4, '0', '-', 0x00}) EXPECT_EQ(symbolIndex[c], 255) << int(c);

  std::int32_t first[256];
  std::copy(std::begin(symbolIndex), std::end(symbolIndex), first);
  buildSymbolIndex();
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(symbolIndex)));
  EXPECT_EQ(std::count_if(std::begin(symbolIndex), std::end(symbolIndex), [](std::int32_t e) { return e < 255; }),
            31);
}

TEST(Alphabet, EveryFoldedWordLetterHasALetterSlot) {
  buildSymbolIndex();
  for (int c = 0; c < 256; ++c) {
    if (!isWordChar(static_cast<unsigned char>(c))) continue;
    std::int32_t slot = symbolIndex[foldCase(static_cast<unsigned char>(c))];
    EXPECT_GE(slot, 0) << c;
    EXPECT_LE(slot, 29) << c;
  }
}

}  // namespace
}  // namespace syllabix
